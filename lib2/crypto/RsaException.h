#ifndef LIB2_CRYPTO_RSAEXCEPTION_H
#define LIB2_CRYPTO_RSAEXCEPTION_H

#include "lib1/plat/Exception.h"

namespace crypto {

  // A fixed text carries the type name "Rsa"; a formatted one none.
  class RsaException : public plat::Exception {
  public:
    explicit RsaException(const char* text);
    template <typename A, typename... More>
    RsaException(const char* format, A a, More... more) {
      setFormatted(format, a, more...);
    }

  private:
    void setFormatted(const char* format, ...);
  };

  class NoRsaKeyException : public RsaException {
  public:
    explicit NoRsaKeyException(const char* text);
  };

  // A big number that does not fit its wire form.
  class BigNumOverflow : public plat::Exception {
  public:
    explicit BigNumOverflow(const char* text) : Exception(text) {}
  };

}

#endif
