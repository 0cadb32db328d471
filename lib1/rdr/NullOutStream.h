/*
 * Counts bytes and drops them: block writes only add to offset, and writeData tells the base class
 * that everything was taken.
 */
#ifndef LIB1_RDR_NULLOUTSTREAM_H
#define LIB1_RDR_NULLOUTSTREAM_H

#include "lib1/rdr/BufferedNBOutStream.h"

namespace rdr {

  // Discards what is written and only counts it.
  class NullOutStream : public BufferedNBOutStream {
  public:
    NullOutStream() : BufferedNBOutStream(1024) {}
    void writeBytes(const void*, size_t len) override { offset += len; }

  protected:
    size_t writeData(const uint8_t*, size_t len, bool) override { return len; }
  };

}

#endif
