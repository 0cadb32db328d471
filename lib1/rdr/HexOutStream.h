#ifndef LIB1_RDR_HEXOUTSTREAM_H
#define LIB1_RDR_HEXOUTSTREAM_H

#include "lib1/rdr/BufferedOutStream.h"

namespace rdr {

  // Writes each byte as two lower-case hexadecimal digits to another
  // stream.
  class HexOutStream : public BufferedOutStream {
  public:
    HexOutStream(OutStream* underlying, int bufSize = -1);

    void flush() override;
    int spaceAvailable() override;
    bool shutdown() override;
    OutStream* bottomStream() override;

  protected:
    size_t writeData(const uint8_t* data, size_t len, bool wait) override;

  private:
    OutStream* out;
  };

}

#endif
