#include "libs/rfb/ZlibDecoder.h"

namespace rfb {

  ZlibDecoder::ZlibDecoder(DecoderBuffer* b) : RawDecoder(b), zlib(16800, false) {}

  void ZlibDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    zlib.run(is, [&](rdr::InStream* zis) { readRaw(r, zis, handler, pf); });
  }

}
