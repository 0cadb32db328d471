/*
 * Produces pseudo-random bytes eight at a time: overrun refills the small buffer with one 32-bit
 * word from each of two generators, low byte first. offset holds the bytes read from earlier
 * fills, to which pos() adds the place in the current one.
 */
#include "lib1/rdr/PseudoRandomStream.h"

namespace rdr {

  uint32_t PseudoRandomStream::Pcg32::next() {
    uint64_t old = state;
    // The increment must be odd for the full period, and an address may be even.
    state = old * 6364136223846793005ull + (inc | 1);
    uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    // Rotates right by rot; the mask keeps the left shift below 32 when rot is 0.
    return (shifted >> rot) | (shifted << ((32 - rot) & 31));
  }

  void PseudoRandomStream::Pcg32::seed(uint64_t s) {
    state = 0;
    // Each generator's own address makes the two sequences differ.
    inc = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
    next();
    state += s;
    next();
  }

  PseudoRandomStream::PseudoRandomStream(uint64_t seed) : offset(0) {
    gen[0].seed(seed);
    gen[1].seed(seed);
    ptr = end = checkpointPtr = buf;
  }

  int PseudoRandomStream::pos() {
    return static_cast<int>(static_cast<uint32_t>(offset + static_cast<uint64_t>(ptr - buf)));
  }

  bool PseudoRandomStream::overrun(int itemSize) {
    offset += static_cast<uint64_t>(ptr - buf);
    ptr = end = checkpointPtr = buf;
    if (itemSize > 8) return true;
    for (int w = 0; w < 2; w++) {
      uint32_t v = gen[w].next();
      for (int i = 0; i < 4; i++) buf[4 * w + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    end = buf + 8;
    return true;
  }

}
