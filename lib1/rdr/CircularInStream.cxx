/*
 * Lets one side write into a ring while the other parses from it. writerWrapped means writePtr is
 * a lap ahead of the checkpoint, readerWrapped that ptr has also passed the ring's end while the
 * checkpoint has not. Bytes from the checkpoint on stay in place, so rewind can return to them;
 * setCheckpoint frees those before it.
 */
#include "lib1/rdr/CircularInStream.h"

#include <algorithm>
#include <cstring>

namespace rdr {

  CircularInStream::CircularInStream(int ringSize)
    : size(ringSize > 0 ? static_cast<size_t>(ringSize) : 1), offset(0),
      ring(new uint8_t[size]), writePtr(ring.get()), ended(false),
      readerWrapped(false), writerWrapped(false) {
    ptr = end = checkpointPtr = ring.get();
  }

  CircularInStream::~CircularInStream() {}

  size_t CircularInStream::bytesHeld() const {
    // Size 10, checkpoint at 7 and writePtr at 3 give 3 + 10 - 7 = 6.
    return writerWrapped ? static_cast<size_t>(writePtr + size - checkpointPtr)
                         : static_cast<size_t>(writePtr - checkpointPtr);
  }

  void CircularInStream::write(const void* data, size_t len) {
    if (len > size - bytesHeld()) throw OutStreamFull();
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (len > 0) {
      // writePtr can stand at the ring's end unwrapped when setCheckpoint has cleared the flags
      // after a full lap.
      if (!writerWrapped && writePtr == ringEnd()) {
        writePtr = ring.get();
        writerWrapped = true;
      }
      const uint8_t* limit = writerWrapped ? checkpointPtr : ringEnd();
      size_t n = std::min(len, static_cast<size_t>(limit - writePtr));
      memcpy(writePtr, in, n);
      writePtr += n;
      in += n;
      len -= n;
      if (!writerWrapped) {
        end = writePtr;
        if (writePtr == ringEnd()) {
          writePtr = ring.get();
          writerWrapped = true;
        }
      }
    }
  }

  int CircularInStream::pos() {
    return static_cast<int>(static_cast<uint32_t>(offset + static_cast<uint64_t>(ptr - ring.get())));
  }

  void CircularInStream::setCheckpoint() {
    // The checkpoint joins ptr on the writer's lap, so neither flag holds any more.
    if (readerWrapped) readerWrapped = writerWrapped = false;
    InStream::setCheckpoint();
  }

  void CircularInStream::rewind() {
    if (readerWrapped) {
      // Takes back the lap that overrun added, so pos() again matches the checkpoint.
      offset -= size;
      readerWrapped = false;
    }
    ptr = checkpointPtr;
    end = writerWrapped ? ringEnd() : writePtr;
  }

  bool CircularInStream::overrun(int) {
    if (ptr < end) return true;
    if (ptr == ringEnd() && writerWrapped && !readerWrapped) {
      offset += size;
      ptr = ring.get();
      readerWrapped = true;
    }
    end = writerWrapped && !readerWrapped ? ringEnd() : writePtr;
    if (ptr < end) return true;
    if (ended) throw EndOfStream();
    return false;
  }

}
