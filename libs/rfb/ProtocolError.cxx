/*
 * Appends the formatted text to the prefix given to the base constructor, bounded by the size of
 * message.
 */
#include "lib1/plat/String.h"
#include "libs/rfb/ProtocolError.h"

#include <cstdarg>

namespace rfb {

  ProtocolError::ProtocolError(const char* format, ...)
    : Exception("RFB protocol error: ", "ProtocolError") {
    va_list ap;
    va_start(ap, format);
    plat::vappendFormat(message, sizeof(message), format, ap);
    va_end(ap);
  }

}
