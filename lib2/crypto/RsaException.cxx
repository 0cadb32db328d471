/*
 * Builds RSA errors from a fixed text or a printf-style format.
 */
#include "lib2/crypto/RsaException.h"

namespace crypto {

  RsaException::RsaException(const char* text) : Exception(text, "Rsa") {}

  void RsaException::setFormatted(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
  }

  NoRsaKeyException::NoRsaKeyException(const char* text) : RsaException(text) {
    // Runs after the base constructor and so replaces its "Rsa".
    setType("NoRsaKey");
  }

}
