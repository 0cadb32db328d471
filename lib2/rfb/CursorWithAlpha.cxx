/*
 * Implements the cursor whose pixels carry their own alpha: blending it onto a buffer, comparing,
 * copying, trimming and turning it into the one-bit mask form. Visibility has two meanings here:
 * trim keeps pixels with nonzero alpha, while copyToMask shows just those above alphaThreshold.
 * Both read alpha through alphaAt, which counts from the image's top-left corner, not from the
 * hotspot.
 */
#include "lib2/rfb/CursorWithAlpha.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/CursorWithMask.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("CursorWithAlpha");

  rfb::PixelFormat nativeOrder(rfb::PixelFormat pf) {
    // A format that cannot be expressed in native order stays as it is.
    pf.toNativeEndian();
    return pf;
  }

}

namespace rfb {

  CursorWithAlpha::CursorWithAlpha(const PixelFormat& pf, const Rect& r) : alphaThreshold(128) {
    image.setPF(nativeOrder(pf));
    image.setOrigin(r.tl);
    image.setSize(Point(r.width(), r.height()));
  }

  int CursorWithAlpha::alphaAt(int x, int y) {
    Rect r = image.getRect();
    Rgba c;
    image.getPf().pixelToRgba(image.getPixel(Point(r.tl.x + x, r.tl.y + y)), &c, nullptr);
    return c.a;
  }

  void CursorWithAlpha::drawOnto(FullFramePixelBuffer* target, const Point& pos) {
    Rect r = image.getRect();
    image.applyPixelOp(r.tl, target, r + pos, pixelOpOver);
  }

  Cursor* CursorWithAlpha::clone() {
    Rect r = image.getRect();
    CursorWithAlpha* c = new CursorWithAlpha(image.getPf(), r);
    int stride;
    const uint8_t* pixels = image.getPixelsR(r, &stride);
    c->image.imageRect(r, pixels, stride);
    return c;
  }

  // Format and rectangle must match before the bytes are compared, so the same picture with
  // another hotspot or pixel layout counts as different.
  bool CursorWithAlpha::equals(Cursor* other) {
    CursorWithAlpha* o = dynamic_cast<CursorWithAlpha*>(other);
    if (!o || !image.getPf().equal(o->image.getPf())) return false;
    Rect r = image.getRect();
    if (r != o->image.getRect()) return false;
    if (r.is_empty()) return true;
    int stride, otherStride;
    const uint8_t* a = image.getPixelsR(r, &stride);
    const uint8_t* b = o->image.getPixelsR(r, &otherStride);
    size_t bpp = image.getPf().bpp / 8;
    size_t lineBytes = static_cast<size_t>(r.width()) * bpp;
    // Rows are compared one at a time over lineBytes, since the two strides may differ and bytes
    // past the width mean nothing.
    for (int y = 0; y < r.height(); y++)
      if (memcmp(a + y * stride * bpp, b + y * otherStride * bpp, lineBytes) != 0) return false;
    return true;
  }

  uint8_t* CursorWithAlpha::getTwoColourBitmap(Rgb*, Rgb*) { return nullptr; }

  void CursorWithAlpha::trim() {
    Rect bound = clampAndBound([this](int x, int y) { return alphaAt(x, y) != 0; });
    if (bound != image.getRect()) cropImage(bound);
  }

  void CursorWithAlpha::copyToMask(CursorWithMask* target) {
    Rect r = image.getRect();
    target->setSize(r);
    image.applyPixelOp(r.tl, &target->image, r, pixelOpUnpremultiply);
    int bpr = target->maskBytesPerRow();
    uint8_t* mask = target->getMask();
    // setSize leaves the mask unspecified and the loop below just sets bits, so they must start
    // clear.
    if (target->maskBytes()) memset(mask, 0, target->maskBytes());
    // With the threshold of 128, alpha 128 stays hidden and 129 shows. Pixel x = 10 is bit 0x20 of
    // the row's second byte.
    for (int y = 0; y < r.height(); y++)
      for (int x = 0; x < r.width(); x++)
        if (alphaAt(x, y) > alphaThreshold) mask[static_cast<size_t>(y) * bpr + x / 8] |= 0x80 >> (x % 8);
  }

  void CursorWithAlpha::copyToAlpha(CursorWithAlpha* target) {
    Rect r = image.getRect();
    target->image.setOrigin(r.tl);
    target->image.setSize(Point(r.width(), r.height()));
    image.applyPixelOp(r.tl, &target->image, r, pixelOpCopy);
  }

}
