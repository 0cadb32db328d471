#ifndef LIB1_RDR_BUFFEREDOUTSTREAM_H
#define LIB1_RDR_BUFFEREDOUTSTREAM_H

#include "lib1/rdr/OutStream.h"

#include <memory>

namespace rdr {

  // An output stream that drains its buffer to a device. A device that
  // keeps up leaves the buffer at its initial size; a slow one makes it
  // double up to the maximum, and only then does a writer wait.
  class BufferedOutStream : public OutStream {
  public:
    // initialSize < 0: 16384; maxSize < 0: the MaxOutBufferSize setting.
    explicit BufferedOutStream(int initialSize = -1, int maxSize = -1);
    ~BufferedOutStream() override;

    int length() override;
    int bufferedBytes() override;
    // Bytes the device took since the stream began.
    uint64_t sent() const { return offset + static_cast<uint64_t>(sentPtr - start.get()); }
    int spaceAvailable() override;
    void flush() override;
    int overrun(int itemSize, int nItems) override;

    void setNonBlocking(bool nb) { nonBlocking = nb; }
    // One writeData call for the unsent bytes; false when nothing went out.
    bool writeSome(bool wait);
    // writeSome until nothing is unsent or a call writes nothing.
    bool writeBuffered(bool wait);
    // As writeBuffered; when everything went out the buffer starts afresh.
    bool flushBuffer(bool wait);
    // The bytes that pass are secret: every buffer is wiped when released.
    virtual void setSecret() { secret = true; }

  protected:
    // Writes up to len bytes; 0 when the device would block and waiting
    // was not asked for.
    virtual size_t writeData(const uint8_t* data, size_t len, bool wait) = 0;

    size_t bufSize;
    size_t maxSize;
    uint64_t offset;
    std::unique_ptr<uint8_t[]> start;
    uint8_t* sentPtr;
    bool nonBlocking;
    bool secret;
  };

}

#endif
