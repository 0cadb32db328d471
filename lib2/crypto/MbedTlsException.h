#ifndef LIB2_CRYPTO_MBEDTLSEXCEPTION_H
#define LIB2_CRYPTO_MBEDTLSEXCEPTION_H

#include "lib1/plat/Exception.h"

namespace crypto {

  // A failed mbedtls call: "<text>: <mbedtls error text>", or the error
  // text alone without a text of the caller's.
  class MbedTlsException : public plat::Exception {
  public:
    MbedTlsException(const char* text, int code);
    int code;
  };

}

#endif
