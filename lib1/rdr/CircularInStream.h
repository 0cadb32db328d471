#ifndef LIB1_RDR_CIRCULARINSTREAM_H
#define LIB1_RDR_CIRCULARINSTREAM_H

#include "lib1/rdr/InStream.h"

#include <memory>

namespace rdr {

  // A ring buffer that its owner fills and a parser reads. The owner may
  // fill it up to the reader's checkpoint, never past it.
  class CircularInStream : public InStream {
  public:
    explicit CircularInStream(int size);
    ~CircularInStream() override;

    // Throws OutStreamFull, storing nothing, when len bytes do not fit.
    void write(const void* data, size_t len);
    // After the remaining bytes the reader gets EndOfStream.
    void setEnded() { ended = true; }

    // Bytes from the checkpoint to the write position, across a wrap.
    size_t bytesHeld() const;
    size_t ringSize() const { return size; }

    int pos() override;
    void setCheckpoint() override;
    void rewind() override;

  protected:
    bool overrun(int itemSize) override;

  private:
    const uint8_t* ringEnd() const { return ring.get() + size; }

    size_t size;
    uint64_t offset;
    std::unique_ptr<uint8_t[]> ring;
    uint8_t* writePtr;
    bool ended;
    bool readerWrapped;
    bool writerWrapped;
  };

}

#endif
