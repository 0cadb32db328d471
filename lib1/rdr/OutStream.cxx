/*
 * Writes data that may be longer than the window: the loops fill what is free between ptr and end,
 * then call overrun for more, so a long text passes through a small buffer. overrun has to free at
 * least one byte each time, or the loops would never finish.
 */
#include "lib1/rdr/OutStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

  int clampItems(size_t n) {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
  }

}

namespace rdr {

  void OutStream::writeBytes(const void* data, size_t len) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (len > 0) {
      if (ptr == end) overrun(1, clampItems(len));
      size_t n = std::min(avail(), len);
      memcpy(ptr, in, n);
      ptr += n;
      in += n;
      len -= n;
    }
  }

  int OutStream::bufferedBytes() {
    OutStream* bottom = bottomStream();
    // A bottom stream that does hold bytes has to override this, as here it answers 0.
    return bottom == this ? 0 : bottom->bufferedBytes();
  }

  void OutStream::writeString(const char* text, size_t len) {
    // len only caps the text, which must be NUL-terminated even when len is given.
    size_t textLen = strlen(text);
    if (len != 0) textLen = std::min(textLen, len);
    // Texts never reach 4 GiB; the length field could not say more.
    if (textLen > UINT32_MAX) textLen = UINT32_MAX;
    writeU32(static_cast<uint32_t>(textLen));
    writeBytes(text, textLen);
  }

  void OutStream::writeString8(const char* text) {
    size_t len = std::min(strlen(text), static_cast<size_t>(255));
    writeU8(static_cast<uint8_t>(len));
    writeBytes(text, len);
  }

  void OutStream::skip(size_t n) {
    while (n > 0) {
      if (ptr == end) overrun(1, clampItems(n));
      size_t k = std::min(avail(), n);
      ptr += k;
      n -= k;
    }
  }

  void OutStream::setPtr(uint8_t* p) {
    PLAT_ASSERT(p >= ptr && p <= end);
    ptr = p;
  }

}
