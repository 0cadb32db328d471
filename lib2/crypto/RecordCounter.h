#ifndef LIB2_CRYPTO_RECORDCOUNTER_H
#define LIB2_CRYPTO_RECORDCOUNTER_H

#include <cstdint>

namespace crypto {

  // The little-endian record counters and nonces of the record
  // protections; they wrap to zero.
  inline void incrementCounter(uint8_t* counter, int length) {
    for (int i = 0; i < length; i++) {
      if (++counter[i] != 0) break;
    }
  }

}

#endif
