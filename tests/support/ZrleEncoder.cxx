/*
 * Compresses the tile encoder's output with a deflater that lives as long as the encoder, so the
 * order of encode() calls matters.
 */
#include "tests/support/ZrleEncoder.h"

#include "tests/support/ZlibEncoder.h"

namespace zortest {

ZrleEncoder::ZrleEncoder(bool withLength, TileMode mode, int level)
  : withLength_(withLength), tiles_(64, mode), deflater_(level)
{
}

Bytes ZrleEncoder::encode(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  return withLengthField(withLength_, deflater_.compress(tiles_.encode(image, r, pf)));
}

} // namespace zortest
