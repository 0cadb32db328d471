/*
 * Replaces a cursor by a scaled copy with alpha: the pixels go into an unscaled alpha cursor
 * first, and Scaler then fills the new one from it.
 */
#include "lib2/qnutil/ScaleCursor.h"

#include "lib2/rfb/CursorWithAlpha.h"

namespace qnutil {

  void scaleCursor(const rfb::PixelFormat& pf, const Scaler::Coords& coords,
                   plat::LinkedPtr<rfb::Cursor>& cursor) {
    const rfb::Point& s = coords.srcSz;
    const rfb::Point& d = coords.dstSz;
    if (!cursor || s.x <= 0 || s.y <= 0 || d.x <= 0 || d.y <= 0) return;
    rfb::CursorWithAlpha original(pf, cursor->image.getRect());
    cursor->copyToAlpha(&original);
    rfb::Rect r = original.image.getRect();
    rfb::Rect scaled(r.tl.x * d.x / s.x, r.tl.y * d.y / s.y, 0, 0);
    scaled.br = scaled.tl;
    // The far corner rounds up to keep a partly covered last pixel: 5 scaled by 3/2 gives (15 + 1)
    // / 2 = 8.
    if (!r.is_empty())
      scaled.br = rfb::Point((r.br.x * d.x + s.x - 1) / s.x, (r.br.y * d.y + s.y - 1) / s.y);
    rfb::CursorWithAlpha* copy = new rfb::CursorWithAlpha(pf, scaled);
    // The old cursor may go now, as original holds its pixels.
    cursor.reset(copy);
    if (scaled.is_empty()) return;
    int stride;
    uint8_t* pixels = copy->image.getPixelsRW(scaled, &stride);
    Scaler scaler;
    scaler.dstPF = copy->image.getPf();
    scaler.dstCM = nullptr;
    scaler.coords_.dstSz = rfb::Point(scaled.width(), scaled.height());
    scaler.setSource(&original.image, false);
    scaler.getImage(pixels, rfb::Rect(rfb::Point(0, 0), scaler.coords_.dstSz), stride);
  }

}
