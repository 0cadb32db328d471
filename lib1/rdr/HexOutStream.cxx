/*
 * Encodes buffered bytes as digit pairs directly in the underlying stream's window and reports how
 * many bytes found room.
 */
#include "lib1/rdr/HexOutStream.h"

#include "lib1/plat/Hex.h"

#include <climits>

namespace rdr {

  HexOutStream::HexOutStream(OutStream* underlying, int bufSize)
    : BufferedOutStream(bufSize, -1), out(underlying) {}

  size_t HexOutStream::writeData(const uint8_t* data, size_t len, bool) {
    size_t n = len;
    size_t room = out->avail();
    // Each byte takes two places, so a room of 7 holds 3 bytes. More room is asked for only when
    // not even one pair fits.
    if (room / 2 < n) {
      if (room >= 2)
        n = room / 2;
      else
        n = static_cast<size_t>(out->overrun(2, len > INT_MAX ? INT_MAX : static_cast<int>(len)));
    }
    uint8_t* p = out->getPtr();
    for (size_t i = 0; i < n; i++) {
      *p++ = static_cast<uint8_t>(plat::hexDigit(data[i] >> 4));
      *p++ = static_cast<uint8_t>(plat::hexDigit(data[i] & 15));
    }
    out->setPtr(p);
    return n;
  }

  void HexOutStream::flush() {
    // The stream's own bytes go down first, or the underlying flush would miss them.
    flushBuffer(!nonBlocking);
    out->flush();
  }

  int HexOutStream::spaceAvailable() {
    return out->spaceAvailable() / 2;
  }

  bool HexOutStream::shutdown() {
    return out->shutdown();
  }

  OutStream* HexOutStream::bottomStream() {
    return out->bottomStream();
  }

}
