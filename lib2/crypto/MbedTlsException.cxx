/*
 * Turns an mbedtls return code into an exception message, keeping the number in code as well.
 */
#include "lib2/crypto/MbedTlsException.h"

#include <mbedtls/error.h>

namespace crypto {

  MbedTlsException::MbedTlsException(const char* text, int code) : code(code) {
    char error[200];
    mbedtls_strerror(code, error, sizeof(error));
    if (text && *text)
      plat::formatTo256(message, "%s: %s", text, error);
    else
      plat::formatTo256(message, "%s", error);
  }

}
