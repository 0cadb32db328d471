#ifndef LIB2_CRYPTO_HKDF_H
#define LIB2_CRYPTO_HKDF_H

#include <cstddef>

namespace plat { template <class T> class MBuf; }

namespace crypto {

  // HKDF (extract, then expand) with HMAC over the SHA digest of the given
  // size. The output is marked for wiping and ends exactly length bytes long.
  void hkdf(plat::MBuf<unsigned char>& output, int digestBits, size_t length,
            size_t saltLength, const void* salt, size_t inputLength, const void* input,
            size_t infoLength, const void* info);

}

#endif
