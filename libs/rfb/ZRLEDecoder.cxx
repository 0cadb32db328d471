#include "libs/rfb/ZRLEDecoder.h"

namespace {

  // A tile must fit the inflated buffer from its first byte to its last
  // (the largest is a plain run-length tile of 64 x 64 single-pixel runs of
  // 4-byte pixels, 1 + 4096 x 5 bytes); far more lets inflate work in long
  // runs, as the fast engines need.
  const int inflateBufferSize = 1 << 18;

}

namespace rfb {

  ZRLEDecoder::ZRLEDecoder(DecoderBuffer* b, bool alwaysLength)
    : TRLEDecoder(b, 64), zlib(inflateBufferSize, alwaysLength, true) {}

  void ZRLEDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    zlib.run(is, r, [&](rdr::InStream* zis) { readTiles(r, zis, handler, pf); });
  }

}
