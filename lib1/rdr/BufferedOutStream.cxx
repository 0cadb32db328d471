/*
 * Holds written bytes until a device takes them through writeData. Two pointers split the buffer:
 * bytes before sentPtr have gone out, those from there to ptr are unsent, and the rest up to end
 * is free. offset counts bytes already dropped from the front, so the totals from length() and
 * sent() run on when the buffer is compacted, replaced or restarted. When room runs out, overrun
 * first tries a write without waiting, then grows the buffer, and waits for the device only at
 * maxSize.
 */
#include "lib1/rdr/BufferedOutStream.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/MBuf.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

  plat::IntParameter maxOutBufferSize(
    "MaxOutBufferSize",
    "The maximum number of bytes to buffer internally when writing to slow connections.  "
    "Larger values improve concurrency, smaller values reduce memory usage.  "
    "Changes to this setting affect new connections only.",
    4194304, true, nullptr, 16384, 2147483647);

}

namespace rdr {

  BufferedOutStream::BufferedOutStream(int initialSize, int max)
    : bufSize(initialSize < 0 ? 16384 : static_cast<size_t>(initialSize)),
      maxSize(max < 0 ? static_cast<size_t>(static_cast<int>(maxOutBufferSize)) : static_cast<size_t>(max)),
      offset(0), start(new uint8_t[bufSize]), nonBlocking(false), secret(false) {
    maxSize = std::max(maxSize, bufSize);
    ptr = sentPtr = start.get();
    end = ptr + bufSize;
  }

  BufferedOutStream::~BufferedOutStream() {
    if (secret) plat::wipe(start.get(), bufSize);
  }

  int BufferedOutStream::length() {
    return static_cast<int>(static_cast<uint32_t>(offset + static_cast<uint64_t>(ptr - start.get())));
  }

  int BufferedOutStream::bufferedBytes() {
    return static_cast<int>(ptr - sentPtr);
  }

  int BufferedOutStream::spaceAvailable() {
    // Room to grow, free room and the sent bytes that can be reclaimed: with maxSize 100, bufSize
    // 40, ptr at 30 and sentPtr at 10 that is 60 + 10 + 10 = 80.
    size_t space = (maxSize - bufSize) + avail() + static_cast<size_t>(sentPtr - start.get());
    return space > INT_MAX ? INT_MAX : static_cast<int>(space);
  }

  void BufferedOutStream::flush() {
    flushBuffer(!nonBlocking);
  }

  bool BufferedOutStream::writeSome(bool wait) {
    if (sentPtr == ptr) return false;
    size_t n = writeData(sentPtr, static_cast<size_t>(ptr - sentPtr), wait);
    sentPtr += n;
    return n > 0;
  }

  bool BufferedOutStream::writeBuffered(bool wait) {
    while (sentPtr < ptr && writeSome(wait)) {}
    return sentPtr == ptr;
  }

  bool BufferedOutStream::flushBuffer(bool wait) {
    if (!writeBuffered(wait)) return false;
    offset += static_cast<uint64_t>(ptr - start.get());
    ptr = sentPtr = start.get();
    return true;
  }

  int BufferedOutStream::overrun(int itemSize, int nItems) {
    if (bufSize == 0) throw OutStreamFull();
    size_t item = itemSize > 0 ? static_cast<size_t>(itemSize) : 1;
    if (item > maxSize) throw plat::Exception("BufferedOutStream overrun: buffer size exceeded");

    flushBuffer(false);
    // Sent bytes count as room here because the move after the loop reclaims them.
    while (avail() + static_cast<size_t>(sentPtr - start.get()) < item) {
      if (bufSize < maxSize) {
        size_t newSize = std::min(bufSize * 2, maxSize);
        size_t unsent = static_cast<size_t>(ptr - sentPtr);
        std::unique_ptr<uint8_t[]> grown(new uint8_t[newSize]);
        memcpy(grown.get(), sentPtr, unsent);
        // Only the sent part is left behind; the unsent bytes are still counted through ptr, so
        // length() stays the same.
        offset += static_cast<uint64_t>(sentPtr - start.get());
        if (secret) plat::wipe(start.get(), bufSize);
        start = std::move(grown);
        bufSize = newSize;
        sentPtr = start.get();
        ptr = sentPtr + unsent;
        end = start.get() + bufSize;
      } else if (!writeSome(true)) {
        // A waiting write that takes nothing would make this loop spin.
        throw OutStreamFull();
      }
    }
    if (sentPtr != start.get()) {
      size_t sent = static_cast<size_t>(sentPtr - start.get());
      memmove(start.get(), sentPtr, static_cast<size_t>(ptr - sentPtr));
      offset += sent;
      ptr -= sent;
      sentPtr = start.get();
    }
    // At least one item fits by now; with 18 bytes free, 4-byte items and 10 asked for, the answer
    // is 4.
    return static_cast<int>(std::min(static_cast<size_t>(nItems > 0 ? nItems : 1), avail() / item));
  }

}
