/*
 * Gathers a block of fixed length from a stream that may run short partway. fill either hands out
 * a pointer into the stream's window or copies pieces into buffer, where count and the stream's
 * checkpoint move on together, so a call repeated after a shortage goes on from there.
 */
#include "lib1/rdr/ByteReader.h"

#include "lib1/rdr/InStream.h"

#include <algorithm>
#include <cstring>

namespace rdr {

  void ByteReader::init(rdr::InStream* is, int n, uint8_t* external) {
    if (length != 0 && n != length) throw plat::Exception("ByteReader::init: bad len");
    is->setCheckpoint();
    own.reset();
    buffer = external;
    count = 0;
    length = n;
  }

  const uint8_t* ByteReader::read(rdr::InStream* is) { return fill(is, true); }

  void ByteReader::readInto(rdr::InStream* is) {
    if (!buffer && length != 0) throw plat::Exception("ByteReader::readInto: no buffer");
    fill(is, false);
  }

  const uint8_t* ByteReader::fill(rdr::InStream* is, bool inPlace) {
    size_t n = static_cast<size_t>(length);
    // Once a piece has been copied, the block no longer lies whole in the window, so the rest must
    // be copied too.
    if (inPlace && count == 0) {
      if (n == 0) return buffer ? buffer : is->getPtr();
      if (is->avail() == 0) is->check(true, 1);
      if (is->avail() >= n) return is->readBytes(nullptr, n);
    }
    if (!buffer) {
      own.reset(new uint8_t[n]);
      buffer = own.get();
    }
    while (static_cast<size_t>(count) < n) {
      if (is->avail() == 0) {
        size_t made = inPlace ? 0 : is->readDirect(buffer + count, n - static_cast<size_t>(count));
        if (made > 0) {
          count += static_cast<int>(made);
          is->setCheckpoint();
          continue;
        }
        is->check(true, 1);
      }
      size_t k = std::min(is->avail(), n - static_cast<size_t>(count));
      memcpy(buffer + count, is->getPtr(), k);
      is->setPtr(is->getPtr() + k);
      count += static_cast<int>(k);
      // With n 10 and 4 bytes at hand, count is now 4 and a rewind returns to the fifth byte, not
      // the first.
      is->setCheckpoint();
    }
    return buffer;
  }

  void ByteReader::moveTo(uint8_t* external) {
    if (external == buffer) return;
    own.reset();
    buffer = external;
  }

  void ByteReader::reset() {
    own.reset();
    buffer = nullptr;
    count = 0;
    length = 0;
  }

}
