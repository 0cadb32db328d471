/*
 * Collects written bytes in a heap array that grows on demand, up to a limit if one is set. The
 * content lies between start and ptr, and the bytes from ptr to end are free to write. A write
 * that finds too little room goes through overrun, which may move everything to a larger array, so
 * pointers into the buffer do not outlive a write. Handing the content over leaves no array and
 * zero capacity, and the next write allocates afresh.
 */
#include "lib1/rdr/MemOutStream.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/MBuf.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace rdr {

  MemOutStream::MemOutStream(int initialSize, int lim)
    : start(new uint8_t[initialSize < 0 ? 256 : initialSize]),
      capacity(initialSize < 0 ? 256 : static_cast<size_t>(initialSize)),
      limit(lim > 0 ? static_cast<size_t>(lim) : 0) {
    ptr = start.get();
    setEnd();
  }

  MemOutStream::~MemOutStream() {
    if (secret && start) plat::wipe(start.get(), capacity);
  }

  void MemOutStream::clear() {
    if (secret && start) plat::wipe(start.get(), used());
    ptr = start.get();
  }

  void MemOutStream::setEnd() {
    end = start.get() + (limit ? std::min(limit, capacity) : capacity);
  }

  void MemOutStream::writeBytes(const void* data, size_t len) {
    if (len == 0) return;
    // Asking for len as a single item makes the stream grow once, or throw before a byte is
    // copied. Only a len above INT_MAX can still lack room afterwards, and the base class then
    // writes it in pieces.
    if (avail() < len) overrun(len > INT_MAX ? INT_MAX : static_cast<int>(len), 1);
    if (avail() < len) {
      OutStream::writeBytes(data, len);
      return;
    }
    memcpy(ptr, data, len);
    ptr += len;
  }

  int MemOutStream::spaceAvailable() {
    if (!limit) return INT_MAX;
    // More may be in use than a lowered limit allows; that gives 0 rather than a wrapped
    // difference.
    size_t space = limit > used() ? limit - used() : 0;
    return space > INT_MAX ? INT_MAX : static_cast<int>(space);
  }

  int MemOutStream::overrun(int itemSize, int nItems) {
    size_t item = itemSize > 0 ? static_cast<size_t>(itemSize) : 1;
    size_t items = nItems > 0 ? static_cast<size_t>(nItems) : 1;
    size_t len = used();
    if (limit && (item > limit || len > limit - item)) throw OutStreamFull();

    // With 250 of 256 bytes used and 100 items of 4 wanted, want is 650, which beats the doubled
    // 512. A limit of 600 cuts that to 600, leaving 350 free bytes, so 87 items are reported.
    size_t want = items > (SIZE_MAX - len) / item ? SIZE_MAX : len + item * items;
    size_t newCapacity = capacity > SIZE_MAX / 2 ? SIZE_MAX : 2 * capacity;
    newCapacity = std::max(newCapacity, want);
    if (limit) newCapacity = std::min(newCapacity, limit);
    if (newCapacity > capacity) {
      std::unique_ptr<uint8_t[]> grown(new uint8_t[newCapacity]);
      if (len) memcpy(grown.get(), start.get(), len);
      if (secret) plat::wipe(start.get(), capacity);
      start = std::move(grown);
      capacity = newCapacity;
      ptr = start.get() + len;
    }
    setEnd();
    return static_cast<int>(std::min(items, avail() / item));
  }

  void MemOutStream::setLimit(int lim) {
    limit = lim > 0 ? static_cast<size_t>(lim) : 0;
    setEnd();
    // Bytes already written beyond a lowered limit stay; only new writes fail.
    if (end < ptr) end = ptr;
  }

  uint8_t* MemOutStream::release() {
    uint8_t* buf = start.release();
    capacity = 0;
    ptr = end = nullptr;
    return buf;
  }

}

namespace rdr {

  void MemOutStream::takeString(plat::DString& text) {
    // Raised by one so that a text filling the limit exactly still gets its NUL; the old limit is
    // put back below.
    if (limit) limit++;
    writeU8(0);
    text.clear();
    // length() now counts the NUL, hence the one less.
    text.append(reinterpret_cast<const char*>(start.get()), length() - 1);
    if (secret) plat::wipe(start.get(), capacity);
    start.reset();
    capacity = 0;
    limit = limit ? limit - 1 : 0;
    ptr = end = nullptr;
  }

  void MemOutStream::takeBuffer(plat::MBuf<unsigned char>& buffer) {
    buffer.clear();
    buffer.assign(start.get(), length());
    // The bytes now live in buffer; a copy of a secret must not linger here.
    if ((buffer.wipe() || secret) && start) plat::wipe(start.get(), capacity);
    start.reset();
    capacity = 0;
    ptr = end = nullptr;
  }

}
