/*
 * Swaps the error of two kinds of connection close for one localized explanation, matching on the
 * type name. For other exceptions it returns false and leaves out untouched.
 */
#include "libs/cmisc/CModuleNoMatchingSecTypes.h"

#include "lib1/plat/Messages.h"
#include "libs/rfb/ConnClose.h"

#include <cstdio>
#include <cstring>

namespace cmisc {

  bool CModuleNoMatchingSecTypes::translateError(const plat::Exception& e, rfb::ConnClose& out) {
    const rfb::ConnClose* close = dynamic_cast<const rfb::ConnClose*>(&e);
    const char* type = close ? close->typeName() : nullptr;
    if (!type || (strcmp(type, "NoMatchingCipherSuites") != 0 &&
                  strcmp(type, "NoMatchingSecTypes") != 0))
      return false;
    const char* text = PLAT_TEXT("cmisc_no_matching_security_types");
    out.text = plat::String(text);
    // A text longer than the buffer is cut, and still ends with a null.
    snprintf(out.message, sizeof(out.message), "%s", text);
    return true;
  }

}
