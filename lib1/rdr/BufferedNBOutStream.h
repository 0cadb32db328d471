#ifndef LIB1_RDR_BUFFEREDNBOUTSTREAM_H
#define LIB1_RDR_BUFFEREDNBOUTSTREAM_H

#include "lib1/rdr/BufferedOutStream.h"

#include <climits>

namespace rdr {

  // A buffered output stream that never grows its buffer.
  class BufferedNBOutStream : public BufferedOutStream {
  public:
    explicit BufferedNBOutStream(int size) : BufferedOutStream(size, size) {}
    int spaceAvailable() override { return INT_MAX; }
  };

}

#endif
