#include "lib1/rdr/BufferedInStream.h"

#include "lib1/plat/MBuf.h"

#include <algorithm>
#include <cstring>

namespace rdr {

  BufferedInStream::BufferedInStream(int size)
    : bufSize(size < 0 ? 16800 : static_cast<size_t>(size)), offset(0),
      start(new uint8_t[bufSize]), secret(false) {
    ptr = end = checkpointPtr = start.get();
  }

  BufferedInStream::~BufferedInStream() {
    if (secret) plat::wipe(start.get(), bufSize);
  }

  int BufferedInStream::pos() {
    return static_cast<int>(static_cast<uint32_t>(offset + static_cast<uint64_t>(ptr - start.get())));
  }

  bool BufferedInStream::overrun(int itemSize) {
    // Asked whether anything waits (a parser between messages or
    // rectangles), a window that holds the item is left as it is: moving
    // what is unread to the front each time would copy up to the whole
    // buffer for every small rectangle.
    if (avail() >= static_cast<size_t>(itemSize > 0 ? itemSize : 1)) return true;
    uint8_t* buf = start.get();
    if (checkpointPtr != buf) {
      size_t dropped = static_cast<size_t>(checkpointPtr - buf);
      size_t kept = static_cast<size_t>(end - checkpointPtr);
      memmove(buf, checkpointPtr, kept);
      offset += dropped;
      ptr -= dropped;
      end -= dropped;
      checkpointPtr = buf;
    }
    size_t need = std::min(static_cast<size_t>(itemSize > 0 ? itemSize : 1),
                           static_cast<size_t>(buf + bufSize - ptr));
    while (avail() < need) {
      uint8_t* fill = buf + (end - buf);
      size_t n = readData(fill, bufSize - static_cast<size_t>(end - buf));
      if (n == 0) return false;
      end += n;
    }
    return true;
  }

}
