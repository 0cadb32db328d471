#ifndef LIB2_CRYPTO_RECORDCOUNTER_H
#define LIB2_CRYPTO_RECORDCOUNTER_H

#include <cstdint>

namespace crypto {

  // The 128-bit little-endian record counter of the record protections;
  // it wraps to zero.
  inline void incrementCounter(uint8_t counter[16]) {
    for (int i = 0; i < 16; i++) {
      if (++counter[i] != 0) break;
    }
  }

}

#endif
