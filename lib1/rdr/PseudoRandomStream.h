#ifndef LIB1_RDR_PSEUDORANDOMSTREAM_H
#define LIB1_RDR_PSEUDORANDOMSTREAM_H

#include "lib1/rdr/InStream.h"

namespace rdr {

  // An endless stream of pseudo-random bytes from two PCG32 generators.
  // Not for keys or nonces: those come from the cryptographic source.
  class PseudoRandomStream : public InStream {
  public:
    explicit PseudoRandomStream(uint64_t seed);
    PseudoRandomStream(const PseudoRandomStream&) = delete;
    PseudoRandomStream& operator=(const PseudoRandomStream&) = delete;

    int pos() override;

  protected:
    bool overrun(int itemSize) override;

  private:
    struct Pcg32 {
      uint64_t state;
      uint64_t inc;
      uint32_t next();
      void seed(uint64_t seed);
    };

    uint64_t offset;
    uint8_t buf[8];
    Pcg32 gen[2];
  };

}

#endif
