#include "libs/rfb/ZlibDecoder.h"

namespace rfb {

  namespace {
    // Inflate works best in long runs: into a large buffer, or straight into
    // the framebuffer in strips as large.
    const int inflateRun = 1 << 18;
  }

  ZlibDecoder::ZlibDecoder(DecoderBuffer* b) : RawDecoder(b), zlib(inflateRun, false, false) {}

  void ZlibDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    zlib.run(is, r, [&](rdr::InStream* zis) { readRaw(r, zis, handler, pf, inflateRun); });
  }

}
