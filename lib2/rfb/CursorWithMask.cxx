/*
 * Implements the cursor whose visibility is a separate bitmap: drawing, comparing, trimming,
 * outlining and converting it. Pixels and mask are two blocks described by one rectangle, so a
 * change of size must deal with both, and the mask's row length follows the image's current width.
 * Drawing works straight from the pixels when the target has the same format, otherwise through a
 * converted temporary. The colour stored under a clear mask bit has no meaning.
 */
#include "lib2/rfb/CursorWithMask.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/CursorWithAlpha.h"

#include <cstring>
#include <vector>

namespace {

  plat::LogWriter vlog("CursorWithMask");

  // Bytes of a mask of the given size, refusing sizes that do not fit.
  size_t maskSize(int width, int height) {
    // The pixel buffer check covers the same dimensions at one byte each.
    rfb::ManagedPixelBuffer::bytesFor(width, height, 8);
    // The width is widened before 7 is added, so rounding up cannot overflow an int; 17 pixels
    // take 3 bytes a row.
    return (static_cast<size_t>(width) + 7) / 8 * static_cast<size_t>(height);
  }

}

namespace rfb {

  size_t CursorWithMask::maskBytes() const { return maskSize(image.width(), image.height()); }

  void CursorWithMask::setSize(const Rect& r) {
    size_t need = maskSize(r.width(), r.height());
    image.setOrigin(r.tl);
    image.setSize(Point(r.width(), r.height()));
    if (need > maskCapacity) {
      mask.reset(new uint8_t[need]);
      maskCapacity = need;
    }
  }

  void CursorWithMask::drawOnto(FullFramePixelBuffer* target, const Point& pos) {
    Rect r = image.getRect() + pos;
    if (image.getPf().equal(target->getPf())) {
      int stride;
      const uint8_t* pixels = image.getPixelsR(image.getRect(), &stride);
      target->maskImageRect(r, pixels, mask.get());
      return;
    }
    // The temporary has the target's format, so the nested drawOnto takes the direct branch above
    // and the recursion ends there.
    CursorWithMask converted;
    converted.image.setPF(target->getPf());
    converted.image.setColourMap(target->getColourMap(), false);
    copyToMask(&converted);
    converted.drawOnto(target, pos);
  }

  Cursor* CursorWithMask::clone() {
    std::unique_ptr<CursorWithMask> c(new CursorWithMask);
    c->image.setPF(image.getPf());
    c->image.setColourMap(image.getColourMap(), false);
    c->setSize(image.getRect());
    int stride;
    const uint8_t* pixels = image.getPixelsR(image.getRect(), &stride);
    c->image.imageRect(image.getRect(), pixels, stride);
    if (maskBytes()) memcpy(c->mask.get(), mask.get(), maskBytes());
    return c.release();
  }

  bool CursorWithMask::equals(Cursor* other) {
    CursorWithMask* o = dynamic_cast<CursorWithMask*>(other);
    if (!o || image.getRect() != o->image.getRect()) return false;
    if (maskBytes() && memcmp(mask.get(), o->mask.get(), maskBytes()) != 0) return false;
    Rect r = image.getRect();
    for (int y = 0; y < r.height(); y++)
      for (int x = 0; x < r.width(); x++) {
        Point p(r.tl.x + x, r.tl.y + y);
        // The masks are known to match by now, so one visibility test serves both cursors, and
        // colours under hidden pixels may differ.
        if (visible(x, y) && image.getPixel(p) != o->image.getPixel(p)) return false;
      }
    return true;
  }

  uint8_t* CursorWithMask::getTwoColourBitmap(Rgb* colour0, Rgb* colour1) {
    Rect r = image.getRect();
    size_t bytes = maskBytes();
    std::unique_ptr<uint8_t[]> bitmap(new uint8_t[bytes ? bytes : 1]());
    uint32_t values[2] = {0, 0};
    // Counts the distinct visible colours met so far. The first becomes colour 0 and leaves its
    // bits clear; a third ends the search with null. Visible pixels 5, 5, 9 give values 5 and 9
    // and bits 0, 0, 1.
    int found = 0;
    int bpr = maskBytesPerRow();
    for (int y = 0; y < r.height(); y++) {
      for (int x = 0; x < r.width(); x++) {
        if (!visible(x, y)) continue;
        uint32_t v = image.getPixel(Point(r.tl.x + x, r.tl.y + y));
        if (found == 0) {
          values[0] = v;
          found = 1;
        } else if (v != values[0]) {
          if (found == 1) {
            values[1] = v;
            found = 2;
          } else if (v != values[1]) {
            return nullptr;
          }
          bitmap[static_cast<size_t>(y) * bpr + x / 8] |= 0x80 >> (x % 8);
        }
      }
    }
    const PixelFormat& pf = image.getPf();
    Rgba c;
    pf.pixelToRgba(values[0], &c, image.getColourMap());
    *colour0 = Rgb(c.r, c.g, c.b);
    pf.pixelToRgba(values[1], &c, image.getColourMap());
    *colour1 = Rgb(c.r, c.g, c.b);
    return bitmap.release();
  }

  void CursorWithMask::trim() {
    Rect bound = clampAndBound([this](int x, int y) { return visible(x, y); });
    // Read after clampAndBound, which may have moved the image's origin; the offsets below need
    // the new one.
    Rect old = image.getRect();
    if (bound == old) return;
    // Taken before cropImage changes the width that maskBytesPerRow depends on; the old mask is
    // still read with the old row length.
    int oldBpr = maskBytesPerRow();
    size_t newBytes = maskSize(bound.width(), bound.height());
    std::unique_ptr<uint8_t[]> newMask(new uint8_t[newBytes ? newBytes : 1]());
    int newBpr = (bound.width() + 7) / 8;
    for (int y = 0; y < bound.height(); y++) {
      for (int x = 0; x < bound.width(); x++) {
        int ox = bound.tl.x + x - old.tl.x, oy = bound.tl.y + y - old.tl.y;
        if (mask[static_cast<size_t>(oy) * oldBpr + ox / 8] & (0x80 >> (ox % 8)))
          newMask[static_cast<size_t>(y) * newBpr + x / 8] |= 0x80 >> (x % 8);
      }
    }
    cropImage(bound);
    mask = std::move(newMask);
    maskCapacity = newBytes;
  }

  void CursorWithMask::copyToMask(CursorWithMask* target) {
    Rect r = image.getRect();
    target->setSize(r);
    image.applyPixelOp(r.tl, &target->image, r, pixelOpCopy);
    if (maskBytes()) memcpy(target->mask.get(), mask.get(), maskBytes());
  }

  void CursorWithMask::copyToAlpha(CursorWithAlpha* target) {
    Rect r = image.getRect();
    target->image.setOrigin(r.tl);
    target->image.setSize(Point(r.width(), r.height()));
    ManagedPixelBuffer converted(target->image.getPf(), r);
    image.applyPixelOp(r.tl, &converted, r, pixelOpCopy);
    // Clearing first leaves the pixels outside the mask fully transparent; maskImageRect then
    // writes just the visible ones.
    target->image.fillRect(r, 0);
    int stride;
    target->image.maskImageRect(r, converted.getPixelsR(r, &stride), mask.get());
  }

  // The image keeps its size, so a shape touching an edge gets no border on that side. The buffer
  // is filled with pixel and the visible part drawn over it; the grown mask then uncovers the
  // border.
  void CursorWithMask::outline(uint32_t pixel) {
    Rect r = image.getRect();
    ManagedPixelBuffer framed(image.getPf(), r, image.getColourMap());
    framed.fillRect(r, pixel);
    drawOnto(&framed, Point(0, 0));

    int h = r.height(), bpr = maskBytesPerRow();
    size_t bytes = maskBytes();
    std::unique_ptr<uint8_t[]> grown(new uint8_t[bytes ? bytes : 1]());
    // Whole bytes at a time: padding bits may become set.
    for (int y = 0; y < h; y++) {
      const uint8_t* row = mask.get() + static_cast<size_t>(y) * bpr;
      for (int i = 0; i < bpr; i++) {
        unsigned m = row[i];
        // Bits spread one pixel left and right, then in from the rows above and below, but not
        // diagonally: 0x18 alone becomes 0x3C. The neighbouring bytes supply the bits that cross a
        // byte's edges. Reading mask while writing grown keeps the spread to a single step.
        unsigned v = m | m >> 1 | (m << 1 & 0xFF);
        if (i > 0) v |= (row[i - 1] & 1) << 7;
        if (i + 1 < bpr) v |= row[i + 1] >> 7;
        if (y > 0) v |= row[i - bpr];
        if (y + 1 < h) v |= row[i + bpr];
        grown[static_cast<size_t>(y) * bpr + i] = static_cast<uint8_t>(v);
      }
    }
    size_t capacity = framed.capacity();
    image.setDataRect(framed.releaseData(), capacity, r);
    mask = std::move(grown);
    maskCapacity = bytes;
  }

}
