#include "libs/rfb/ZlibDecoder.h"

namespace rfb {

  ZlibDecoder::ZlibDecoder(DecoderBuffer* b) : RawDecoder(b), zlib(16800, false) {}

  std::unique_ptr<Decoder> ZlibDecoder::create(DecoderBuffer* b) {
    return std::unique_ptr<Decoder>(new ZlibDecoder(b));
  }

  void ZlibDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    zlib.run(is, [&](rdr::InStream* zis) { readRaw(r, zis, handler, pf); });
  }

}
