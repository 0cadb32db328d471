#ifndef LIB2_CRYPTO_HMACDRBG_H
#define LIB2_CRYPTO_HMACDRBG_H

#include <cstddef>
#include <cstdint>

namespace crypto {

  // The HMAC-SHA-256 deterministic random bit generator behind the random
  // source: instantiated once from seed material, never reseeded, no
  // additional input. Not thread-safe; the random source serialises it.
  class HmacDrbg {
  public:
    static const size_t blockSize = 16;

    HmacDrbg();
    void instantiate(const uint8_t* seed, size_t length);
    void generate(uint8_t out[blockSize]);

  private:
    void update(const uint8_t* input, size_t length);

    uint8_t K[32];
    uint8_t V[32];
  };

}

#endif
