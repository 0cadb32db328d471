#ifndef LIB2_CRYPTO_PUBLICKEYHASH_H
#define LIB2_CRYPTO_PUBLICKEYHASH_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

#include <cstddef>

namespace crypto {

  // The SHA-1 digest of a server identity and its short text: the first 8
  // digest bytes in lower-case hex, "-" between bytes.
  class PublicKeyHash {
  public:
    PublicKeyHash(size_t length, const void* bytes);
    void set(size_t length, const void* bytes);
    const plat::MBuf<unsigned char>& digest() const { return digest_; }
    const char* text() const { return text_.get(); }

  private:
    plat::MBuf<unsigned char> digest_;
    plat::String text_;
  };

}

#endif
