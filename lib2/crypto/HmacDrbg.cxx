/*
 * Produces random blocks from a secret state K and V, which each step replaces by HMAC results.
 * instantiate() must mix in a seed before generate() is useful, since the constructor sets only
 * fixed values.
 */
#include "lib2/crypto/HmacDrbg.h"

#include "lib2/crypto/HmacSha.h"

#include <cstring>

namespace crypto {

  HmacDrbg::HmacDrbg() {
    memset(K, 0x00, sizeof(K));
    memset(V, 0x01, sizeof(V));
  }

  void HmacDrbg::update(const uint8_t* input, size_t length) {
    const uint8_t separators[2] = {0x00, 0x01};
    for (int round = 0; round < (input ? 2 : 1); round++) {
      HmacSha mac(256, sizeof(K), K);
      mac.update(sizeof(V), V);
      mac.update(1, &separators[round]);
      if (input) mac.update(length, input);
      mac.finish(K, sizeof(K));
      // V must be computed under the new K, not the one this round began with.
      mac.setKey(sizeof(K), K);
      mac.update(sizeof(V), V);
      mac.finish(V, sizeof(V));
    }
  }

  void HmacDrbg::instantiate(const uint8_t* seed, size_t length) {
    memset(K, 0x00, sizeof(K));
    memset(V, 0x01, sizeof(V));
    update(seed, length);
  }

  void HmacDrbg::generate(uint8_t out[blockSize]) {
    HmacSha mac(256, sizeof(K), K);
    mac.update(sizeof(V), V);
    mac.finish(V, sizeof(V));
    memcpy(out, V, blockSize);
    // Replacing K and V after each block keeps earlier output from being recomputed from the later
    // state.
    update(nullptr, 0);
  }

}
