#ifndef LIB1_RDR_BUFFEREDINSTREAM_H
#define LIB1_RDR_BUFFEREDINSTREAM_H

#include "lib1/rdr/InStream.h"

#include <memory>

namespace rdr {

  // An input stream that refills a fixed buffer from a source. Bytes from
  // the checkpoint on survive refills; only earlier ones are dropped.
  class BufferedInStream : public InStream {
  public:
    explicit BufferedInStream(int bufSize = -1);
    ~BufferedInStream() override;

    int pos() override;
    // Bytes the source gave since the stream began, read or not.
    uint64_t received() const { return offset + static_cast<uint64_t>(end - start.get()); }
    // The bytes that pass are secret: the buffer is wiped when released.
    virtual void setSecret() { secret = true; }

  protected:
    bool overrun(int itemSize) override;
    // Reads up to len bytes into buf; 0 when the source has nothing now and
    // waiting is not allowed.
    virtual size_t readData(uint8_t* buf, size_t len) = 0;

    size_t bufSize;

  private:
    uint64_t offset;
    std::unique_ptr<uint8_t[]> start;
    bool secret;
  };

}

#endif
