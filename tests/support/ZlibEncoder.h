#ifndef TESTS_SUPPORT_ZLIBENCODER_H
#define TESTS_SUPPORT_ZLIBENCODER_H

#include "tests/support/Deflater.h"
#include "tests/support/RectEncoder.h"

namespace zortest {

// Zlib (6): the Raw pixels through the connection's one zlib stream, behind
// a u32 length unless the rectangle travels framed.
class ZlibEncoder : public RectEncoder {
public:
  explicit ZlibEncoder(bool withLength = true, int level = Z_DEFAULT_COMPRESSION);
  Bytes encode(const Image& image, const Rect& r, const WirePixelFormat& pf) override;

private:
  bool withLength_;
  Deflater deflater_;
};

// Puts a u32 length in front of compressed data when asked to.
Bytes withLengthField(bool withLength, const Bytes& compressed);

} // namespace zortest

#endif
