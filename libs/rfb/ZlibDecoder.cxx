#include "libs/rfb/ZlibDecoder.h"

namespace rfb {

  // A large inflated buffer lets inflate work in long runs.
  ZlibDecoder::ZlibDecoder(DecoderBuffer* b) : RawDecoder(b), zlib(1 << 18, false) {}

  void ZlibDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    zlib.run(is, [&](rdr::InStream* zis) { readRaw(r, zis, handler, pf); });
  }

}
