#ifndef LIB1_RDR_MEMOUTSTREAM_H
#define LIB1_RDR_MEMOUTSTREAM_H

#include "lib1/rdr/OutStream.h"

#include <memory>

namespace plat {
  class DString;
  template <typename T> class MBuf;
}

namespace rdr {

  // The growable memory stream that builds texts and messages. Capacity
  // doubles; with a limit, writing past it throws OutStreamFull.
  class MemOutStream : public OutStream {
  public:
    explicit MemOutStream(int initialSize = -1, int limit = 0);
    ~MemOutStream() override;

    void writeBytes(const void* data, size_t len) override;
    int length() override { return static_cast<int>(used()); }
    int spaceAvailable() override;
    int overrun(int itemSize, int nItems) override;

    void setLimit(int limit);
    const uint8_t* data() const { return start.get(); }
    // Hands the buffer (new[] array) to the caller; the stream starts again
    // empty.
    uint8_t* release();
    // Moves the bytes with a terminating NUL into text.
    void takeString(plat::DString& text);
    // Moves the bytes into buffer, whose old contents are released first.
    void takeBuffer(plat::MBuf<unsigned char>& buffer);
    // Empties the stream, keeping its buffer.
    void clear();
    // The bytes written are secret: every buffer is wiped when released,
    // outgrown or emptied.
    void setSecret() { secret = true; }

  private:
    size_t used() const { return static_cast<size_t>(ptr - start.get()); }
    void setEnd();

    std::unique_ptr<uint8_t[]> start;
    size_t capacity;
    size_t limit;
    bool secret = false;
  };

}

#endif
