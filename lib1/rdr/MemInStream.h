#ifndef LIB1_RDR_MEMINSTREAM_H
#define LIB1_RDR_MEMINSTREAM_H

#include "lib1/rdr/InStream.h"

namespace rdr {

  // An input stream over a block of memory; with owns set the block is
  // released with delete[] when the stream goes.
  class MemInStream : public InStream {
  public:
    MemInStream(const void* data, size_t length, bool owns = false)
      : start(static_cast<const uint8_t*>(data)), owns(owns) {
      ptr = checkpointPtr = start;
      end = start + length;
    }
    ~MemInStream() override {
      if (owns) delete[] start;
    }
    MemInStream(const MemInStream&) = delete;
    MemInStream& operator=(const MemInStream&) = delete;

    int pos() override { return static_cast<int>(static_cast<uint32_t>(ptr - start)); }
    bool atEnd() override { return ptr == end; }

  protected:
    bool overrun(int) override { throw EndOfStream(); }

  private:
    const uint8_t* start;
    bool owns;
  };

}

#endif
