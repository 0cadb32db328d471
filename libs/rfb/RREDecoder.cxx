#include "libs/rfb/RREDecoder.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/DecoderPixels.h"

namespace rfb {

  RREDecoder::RREDecoder(DecoderBuffer* b) : buffer(b), remaining(0) {}

  void RREDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                            const PixelFormat& pf) {
    withDecoderPixelSize(pf.bpp, [&](auto n) { readBody<decltype(n)::value>(r, is, handler); });
  }

  template <int N>
  void RREDecoder::readBody(const Rect& r, rdr::InStream* is, RenderingHandler* handler) {
    FullFramePixelBuffer* pb = handler->renderBuffer;
    if (remaining == 0) {
      uint32_t count = is->readU32();
      uint32_t background = readPixel<N>(is);
      pb->fillRect(r, background);
      is->setCheckpoint();
      remaining = count;
    }
    while (remaining > 0) {
      uint32_t pixel = readPixel<N>(is);
      int x = is->readU16(), y = is->readU16();
      int w = is->readU16(), h = is->readU16();
      // Kept inside the rectangle, so that neither the pixels nor the
      // damage reach beyond what the server said it would change.
      Rect sub = Rect(r.tl.x + x, r.tl.y + y, r.tl.x + x + w, r.tl.y + y + h).intersect(r);
      if (!sub.is_empty()) pb->fillRect(sub, pixel);
      is->setCheckpoint();
      remaining--;
    }
    // The background covers the rectangle: one report holds every piece.
    handler->rectDamaged(r);
  }

}
