/*
 * Compresses Raw pixels with a deflater that is kept between calls, so rectangles must be encoded
 * in the order they are sent. The length field counts the compressed bytes, not itself.
 */
#include "tests/support/ZlibEncoder.h"

namespace zortest {

ZlibEncoder::ZlibEncoder(bool withLength, int level) : withLength_(withLength), deflater_(level)
{
}

Bytes ZlibEncoder::encode(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  return withLengthField(withLength_, deflater_.compress(encodeRaw(image, r, pf)));
}

Bytes withLengthField(bool withLength, const Bytes& compressed)
{
  if (!withLength)
    return compressed;
  WireWriter w;
  w.u32(static_cast<uint32_t>(compressed.size())).bytes(compressed);
  return w.take();
}

} // namespace zortest
