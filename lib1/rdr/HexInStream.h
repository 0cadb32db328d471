#ifndef LIB1_RDR_HEXINSTREAM_H
#define LIB1_RDR_HEXINSTREAM_H

#include "lib1/rdr/BufferedInStream.h"

namespace rdr {

  // Bytes from hexadecimal text read from another stream.
  class HexInStream : public BufferedInStream {
  public:
    HexInStream(InStream* underlying, int bufSize = -1);

  protected:
    size_t readData(uint8_t* buf, size_t len) override;

  private:
    InStream* in;
  };

}

#endif
