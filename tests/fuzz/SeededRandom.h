#ifndef TESTS_FUZZ_SEEDEDRANDOM_H
#define TESTS_FUZZ_SEEDEDRANDOM_H

// The client's random values, fixed: while an object lives, every random
// stream draws from one generator instantiated with a constant seed, and
// restart() sets it back, so that an input recorded against the client's
// nonces, keys and padding replays them exactly. The targets and the seed
// generator restart it before each security type is made.

#include "lib2/crypto/HmacDrbg.h"
#include "lib2/crypto/RandomStream.h"

namespace zorfuzz {

  class SeededRandom {
  public:
    SeededRandom() {
      restart();
      crypto::setBlockSource(fill);
    }
    ~SeededRandom() { crypto::setBlockSource(nullptr); }
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;

    static void restart() {
      static const uint8_t seed[] = "zorfuzz fixed seed";
      drbg().instantiate(seed, sizeof seed);
    }

  private:
    static crypto::HmacDrbg& drbg() {
      static crypto::HmacDrbg g;
      return g;
    }
    static void fill(uint8_t out[16]) { drbg().generate(out); }
  };

}

#endif
