/*
 * Decodes pairs of hexadecimal digits from another stream, as many whole pairs at a time as that
 * stream has ready.
 */
#include "lib1/rdr/HexInStream.h"

#include <climits>

namespace {

  int nibble(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw plat::Exception("Invalid hex digit");
  }

}

namespace rdr {

  HexInStream::HexInStream(InStream* underlying, int bufSize)
    : BufferedInStream(bufSize), in(underlying) {
    in->setCheckpoint();
  }

  size_t HexInStream::readData(uint8_t* buf, size_t len) {
    uint8_t pair[2];
    int n = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    const uint8_t* p = in->readItems(pair, 2, &n);
    for (int i = 0; i < n; i++)
      buf[i] = static_cast<uint8_t>(nibble(p[2 * i]) << 4 | nibble(p[2 * i + 1]));
    // Moves past the pairs just decoded; otherwise a later block would rewind the underlying
    // stream to them and they would be decoded twice.
    in->setCheckpoint();
    return static_cast<size_t>(n);
  }

}
