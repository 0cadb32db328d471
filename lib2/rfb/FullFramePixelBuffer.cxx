/*
 * Draws on pixels held in one memory block: fills, lines, rounded frames, image and bitmap copies,
 * gradients. Rectangle operations intersect their rectangle with the buffer, stop if nothing is
 * left, move any source pointer by the amount cut off and then work row by row. Addresses come
 * from data, stride and origin, so a second buffer can show part of the same block under other
 * coordinates. getPixel and setPixelAt skip the clipping that setPixel does.
 */
#include "lib2/rfb/FullFramePixelBuffer.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/PixelAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

  plat::LogWriter vlog("FullFramePixelBuffer");

  using rfb::Pix;

  // Applies f(pixelPointer) to every pixel of a clipped rectangle.
  template <int N, typename F>
  void forEachPixel(uint8_t* first, int width, int height, ptrdiff_t rowBytes, F f) {
    // f gets x and y counted from the clipped corner. rowBytes also steps over pixels beyond the
    // width, which may belong to a larger buffer.
    for (int y = 0; y < height; y++, first += rowBytes) {
      uint8_t* p = first;
      for (int x = 0; x < width; x++, p += N) f(p, x, y);
    }
  }

}

namespace rfb {

  FullFramePixelBuffer::FullFramePixelBuffer() : data(nullptr), stride(0) {}

  FullFramePixelBuffer::FullFramePixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm,
                                             uint8_t* d, int s)
    : WritablePixelBuffer(pf, r, cm), data(d), stride(s ? s : r.width()) {}

  // An area that sticks out keeps its own coordinates: with a source of (0, 0) to (100, 100) and
  // an area of (-10, 20) to (30, 60), the view spans (10, 0) to (40, 40) and data points at source
  // pixel (0, 20). The stride is the source's, not the view's width.
  FullFramePixelBuffer::FullFramePixelBuffer(WritablePixelBuffer& source, const Rect& area)
    : WritablePixelBuffer(source.getPf(), area.intersect(source.getRect()) - area.tl,
                          source.getColourMap()),
      data(nullptr), stride(0) {
    data = source.getPixelsRW(area.intersect(source.getRect()), &stride);
  }

  uint8_t* FullFramePixelBuffer::getPixelsRW(const Rect& r, int* strideOut) {
    if (strideOut) *strideOut = stride;
    // The stride is reported before this test, so a caller with an empty rectangle still gets it
    // along with the null pointer.
    if (r.is_empty()) return nullptr;
    if (!getRect().encloses(r)) {
      char inner[64] = "", outer[64] = "";
      Rect b = getRect();
      plat::AssertionFail e("getRect().encloses(r)", "lib2/rfb/FullFramePixelBuffer.cxx", __LINE__);
      e.addDetail("getPixelsRW out of bounds: %s outside %s",
                  plat::formatTo64(inner, "%d,%d to %d,%d", r.tl.x, r.tl.y, r.br.x, r.br.y),
                  plat::formatTo64(outer, "%d,%d to %d,%d", b.tl.x, b.tl.y, b.br.x, b.br.y));
      plat::fatalError(e);
    }
    return pixelAddress(r.tl.x, r.tl.y);
  }

  int FullFramePixelBuffer::bytesPerPixel() const { return supportedBytesPerPixel(format.bpp); }

  uint32_t FullFramePixelBuffer::getPixel(const Point& p) const {
    const uint8_t* a = pixelAddress(p.x, p.y);
    switch (format.bpp) {
    case 8: return Pix<1>::get(a);
    case 16: return Pix<2>::get(a);
    case 24: return Pix<3>::get(a);
    case 32: return Pix<4>::get(a);
    default: return 0;
    }
  }

  void FullFramePixelBuffer::setPixelAt(const Point& p, uint32_t pixel) {
    uint8_t* a = pixelAddress(p.x, p.y);
    switch (format.bpp) {
    case 8: Pix<1>::put(a, pixel); break;
    case 16: Pix<2>::put(a, pixel); break;
    case 24: Pix<3>::put(a, pixel); break;
    case 32: Pix<4>::put(a, pixel); break;
    default: break;
    }
  }

  void FullFramePixelBuffer::fillRect(const Rect& r, uint32_t pixel) {
    Rect c = r.intersect(getRect());
    if (c.is_empty()) return;
    uint8_t* first = pixelAddress(c.tl.x, c.tl.y);
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(stride) * bytesPerPixel();
    int w = c.width(), h = c.height();
    if (bytesPerPixel() == 1) {
      for (int y = 0; y < h; y++, first += rowBytes) memset(first, static_cast<uint8_t>(pixel), w);
      return;
    }
    // One row pixel by pixel, then block copies of it.
    withPixelSize(bytesPerPixel(), [&](auto n) {
      constexpr int N = decltype(n)::value;
      uint8_t* p = first;
      for (int x = 0; x < w; x++, p += N) Pix<N>::put(p, pixel);
      uint8_t* row = first + rowBytes;
      // Each copy covers w pixels, not the whole stride, so pixels to the right of the rectangle
      // are left alone.
      for (int y = 1; y < h; y++, row += rowBytes) memcpy(row, first, static_cast<size_t>(w) * N);
    });
  }

  void FullFramePixelBuffer::drawRect(const Rect& r, uint32_t pixel, int t) {
    fillRect(Rect(r.tl.x, r.tl.y, r.br.x, r.tl.y + t), pixel);
    fillRect(Rect(r.tl.x, r.tl.y, r.tl.x + t, r.br.y), pixel);
    fillRect(Rect(r.tl.x, r.br.y - t, r.br.x, r.br.y), pixel);
    fillRect(Rect(r.br.x - t, r.tl.y, r.br.x, r.br.y), pixel);
  }

  void FullFramePixelBuffer::setPixel(const Point& p, uint32_t pixel) {
    if (getRect().contains(p)) setPixelAt(p, pixel);
  }

  // Bresenham's algorithm: one step per pixel along the longer axis, with the sign of e telling
  // whether the shorter axis moves too. From (0, 0) to (5, 2), e starts at -1, straightAdd is 4
  // and diagonalAdd is -6, which draws (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
  void FullFramePixelBuffer::drawLine(const Point& p1, const Point& p2, uint32_t pixel) {
    int dx = abs(p2.x - p1.x), dy = abs(p2.y - p1.y);
    int sx = p2.x < p1.x ? -1 : 1, sy = p2.y < p1.y ? -1 : 1;
    Rect clip = Rect(std::min(p1.x, p2.x), std::min(p1.y, p2.y),
                     std::max(p1.x, p2.x) + 1, std::max(p1.y, p2.y) + 1).intersect(getRect());
    if (clip.is_empty()) return;
    int n, e, straightX, straightY, straightAdd, diagonalAdd;
    if (dx < dy) {
      n = dy + 1;
      e = 2 * dx - dy;
      straightX = 0;
      straightY = sy;
      straightAdd = 2 * dx;
      diagonalAdd = 2 * (dx - dy);
    } else {
      n = dx + 1;
      e = 2 * dy - dx;
      straightX = sx;
      straightY = 0;
      straightAdd = 2 * dy;
      diagonalAdd = 2 * (dy - dx);
    }
    Point p = p1;
    for (int i = 0; i < n - 1; i++) {
      // Clipping is tested per pixel instead of shortening the line, so the visible part keeps the
      // same pixels. A long line mostly outside the buffer still costs its full length.
      if (clip.contains(p)) setPixelAt(p, pixel);
      if (e < 0) {
        p.x += straightX;
        p.y += straightY;
        e += straightAdd;
      } else {
        p.x += sx;
        p.y += sy;
        e += diagonalAdd;
      }
    }
  }

  void FullFramePixelBuffer::drawRoundedRect(const Rect& rect, int radius, uint32_t pixel) {
    int x0 = rect.tl.x, y0 = rect.tl.y, x1 = rect.br.x, y1 = rect.br.y;
    // At most half the shorter side, so that opposite corners cannot cross; a negative radius
    // gives square corners.
    int r = std::min(std::max(radius, 0), std::min((y1 - y0) / 2, (x1 - x0) / 2));
    // These offsets allow for drawLine leaving out its end point. With r = 4 the top line is given
    // the end x1 - 4, so its last pixel is x1 - 5, the centre column of the right-hand arc.
    int a = r > 1 ? 1 - r : -r;
    int b = r > 1 ? r - 1 : r;
    drawLine(Point(x0 + r, y0), Point(x1 - 1 + a, y0), pixel);
    drawLine(Point(x1 - 1, y0 + r), Point(x1 - 1, y1 - 1 + a), pixel);
    drawLine(Point(x1 - 1 - r, y1 - 1), Point(x0 + b, y1 - 1), pixel);
    drawLine(Point(x0, y1 - 1 - r), Point(x0, y0 + b), pixel);
    // At radius 1 each of these lines draws just its first pixel, the one that the side ending
    // there left out, and no arc is needed.
    if (r == 1) {
      drawLine(Point(x0, y0 + 1), Point(x0 + 1, y0), pixel);
      drawLine(Point(x1 - 2, y0), Point(x1 - 1, y0 + 1), pixel);
      drawLine(Point(x1 - 1, y1 - 2), Point(x1 - 2, y1 - 1), pixel);
      drawLine(Point(x0 + 1, y1 - 1), Point(x0, y1 - 2), pixel);
      return;
    }
    if (r < 2) return;
    Point tl(x0 + r, y0 + r), tr(x1 - 1 - r, y0 + r), br(x1 - 1 - r, y1 - 1 - r), bl(x0 + r, y1 - 1 - r);
    // Midpoint circle: the sign of d decides whether y shrinks in this step. Each offset is
    // mirrored into eight pixels, two per corner; radius 4 gives (1, 4), (2, 3) and (3, 3). The
    // offset (0, r) is not plotted because the straight lines already hold it.
    int d = 1 - r, ddx = 1, ddy = -2 * r, x = 0, y = r;
    while (x < y) {
      if (d >= 0) {
        ddy += 2;
        y--;
        d += ddy;
      }
      x++;
      ddx += 2;
      d += ddx;
      setPixel(Point(tl.x - x, tl.y - y), pixel);
      setPixel(Point(tl.x - y, tl.y - x), pixel);
      setPixel(Point(tr.x + y, tr.y - x), pixel);
      setPixel(Point(tr.x + x, tr.y - y), pixel);
      setPixel(Point(br.x + y, br.y + x), pixel);
      setPixel(Point(br.x + x, br.y + y), pixel);
      setPixel(Point(bl.x - y, bl.y + x), pixel);
      setPixel(Point(bl.x - x, bl.y + y), pixel);
    }
  }

  void FullFramePixelBuffer::imageRect(const Rect& r, const void* pixels, int srcStride) {
    Rect c = r.intersect(getRect());
    if (c.is_empty()) return;
    // Taken from r, not from the clipped c: the source rows have r's full width even when part of
    // it falls outside.
    if (srcStride == 0) srcStride = r.width();
    int bpp = bytesPerPixel();
    const uint8_t* src = static_cast<const uint8_t*>(pixels) +
      (static_cast<ptrdiff_t>(c.tl.y - r.tl.y) * srcStride + (c.tl.x - r.tl.x)) * bpp;
    copyRows(src, pixelAddress(c.tl.x, c.tl.y), c.width(), c.height(), bpp, srcStride, stride);
  }

  void FullFramePixelBuffer::copyRect(const Rect& r, const Point& delta) {
    Rect buf = getRect();
    // Clipping against buf + delta drops pixels whose source would lie outside. In a buffer 10
    // wide, a move of 3 to the right writes columns 3 to 9 from columns 0 to 6.
    Rect dst = r.intersect(buf).intersect(buf + delta);
    if (dst.is_empty()) return;
    Rect src = dst - delta;
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(stride) * bytesPerPixel();
    size_t lineBytes = static_cast<size_t>(dst.width()) * bytesPerPixel();
    int h = dst.height();
    // When rows move down the bottom one goes first, or a row would be overwritten before it is
    // read. Overlap within a row, when delta.y is 0, is left to memmove.
    if (delta.y > 0) {
      uint8_t* d = pixelAddress(dst.tl.x, dst.br.y - 1);
      const uint8_t* s = pixelAddress(src.tl.x, src.br.y - 1);
      for (int y = 0; y < h; y++, d -= rowBytes, s -= rowBytes) memmove(d, s, lineBytes);
    } else {
      uint8_t* d = pixelAddress(dst.tl.x, dst.tl.y);
      const uint8_t* s = pixelAddress(src.tl.x, src.tl.y);
      for (int y = 0; y < h; y++, d += rowBytes, s += rowBytes) memmove(d, s, lineBytes);
    }
  }

  void FullFramePixelBuffer::fillBitmap(const Rect& r, uint32_t pixel, const uint8_t* bitmap,
                                        int bitmapStride, int bitOffset) {
    Rect c = r.intersect(getRect());
    if (c.is_empty()) return;
    // The default does not count bitOffset, so a caller whose offset pushes a row past these bytes
    // must pass the stride.
    if (bitmapStride == 0) bitmapStride = (r.width() + 7) / 8;
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(stride) * bytesPerPixel();
    int firstBit = bitOffset + (c.tl.x - r.tl.x);
    const uint8_t* bits = bitmap + static_cast<ptrdiff_t>(c.tl.y - r.tl.y) * bitmapStride;
    withPixelSize(bytesPerPixel(), [&](auto n) {
      constexpr int N = decltype(n)::value;
      forEachPixel<N>(pixelAddress(c.tl.x, c.tl.y), c.width(), c.height(), rowBytes,
                      [&](uint8_t* p, int x, int y) {
                        if (bitSet(bits + static_cast<ptrdiff_t>(y) * bitmapStride, firstBit + x))
                          Pix<N>::put(p, pixel);
                      });
    });
  }

  void FullFramePixelBuffer::maskImageRect(const Rect& r, const void* pixels, const uint8_t* mask,
                                           int srcStride, int maskStride, int bitOffset) {
    Rect c = r.intersect(getRect());
    if (c.is_empty()) return;
    if (srcStride == 0) srcStride = r.width();
    if (maskStride == 0) maskStride = (r.width() + 7) / 8;
    int bpp = bytesPerPixel();
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(stride) * bpp;
    // Image and mask have separate strides, one in pixels and one in bytes. Both start at r's
    // top-left, so each is moved by the clipped part on its own.
    ptrdiff_t srcRowBytes = static_cast<ptrdiff_t>(srcStride) * bpp;
    const uint8_t* src = static_cast<const uint8_t*>(pixels) +
      static_cast<ptrdiff_t>(c.tl.y - r.tl.y) * srcRowBytes + static_cast<ptrdiff_t>(c.tl.x - r.tl.x) * bpp;
    const uint8_t* bits = mask + static_cast<ptrdiff_t>(c.tl.y - r.tl.y) * maskStride;
    int firstBit = bitOffset + (c.tl.x - r.tl.x);
    withPixelSize(bpp, [&](auto n) {
      constexpr int N = decltype(n)::value;
      forEachPixel<N>(pixelAddress(c.tl.x, c.tl.y), c.width(), c.height(), rowBytes,
                      [&](uint8_t* p, int x, int y) {
                        if (bitSet(bits + static_cast<ptrdiff_t>(y) * maskStride, firstBit + x))
                          Pix<N>::put(p, Pix<N>::get(src + y * srcRowBytes + static_cast<ptrdiff_t>(x) * N));
                      });
    });
  }

  // Applying the same value to the same rectangle twice restores the pixels.
  void FullFramePixelBuffer::xorRect(const Rect& r, uint32_t value) {
    Rect c = r.intersect(getRect());
    if (c.is_empty()) return;
    ptrdiff_t rowBytes = static_cast<ptrdiff_t>(stride) * bytesPerPixel();
    withPixelSize(bytesPerPixel(), [&](auto n) {
      constexpr int N = decltype(n)::value;
      forEachPixel<N>(pixelAddress(c.tl.x, c.tl.y), c.width(), c.height(), rowBytes,
                      [&](uint8_t* p, int, int) { Pix<N>::put(p, Pix<N>::get(p) ^ value); });
    });
  }

  void FullFramePixelBuffer::fillGradient(const Rect& r, const Rgb& top, const Rgb& bottom) {
    Rect c = r.intersect(getRect());
    if (c.is_empty()) return;
    // Steps between the first and last row of r, not of c, so clipping does not change the colours
    // of the rows that show. It is 0 for a single row, which takes the top colour instead of
    // dividing by zero.
    long long f = r.height() - 1;
    // Tall rectangles must not overflow the product.
    auto channel = [&](int t, int b, int y) {
      if (f == 0) return t;
      long long v = static_cast<long long>(b - t) * (y - r.tl.y);
      // Moving half of f away from zero rounds to nearest in both directions: from 0 to 10 over 5
      // rows, row 1 gives (10 + 2) / 4 = 3, and from 10 to 0 it gives 10 - 3 = 7.
      return t + static_cast<int>((v >= 0 ? v + f / 2 : v - f / 2) / f);
    };
    bool unscaled = format.redMax == 255 && format.greenMax == 255 && format.blueMax == 255;
    for (int y = c.tl.y; y < c.br.y; y++) {
      Rgb colour(channel(top.r, bottom.r, y), channel(top.g, bottom.g, y), channel(top.b, bottom.b, y));
      uint32_t pixel;
      if (format.trueColour) {
        uint32_t cr = colour.r, cg = colour.g, cb = colour.b;
        if (!unscaled) {
          cr = divRound(format.redMax * colour.r, 255);
          cg = divRound(format.greenMax * colour.g, 255);
          cb = divRound(format.blueMax * colour.b, 255);
        }
        pixel = shiftLeft(cr, format.redShift) | shiftLeft(cg, format.greenShift) |
                shiftLeft(cb, format.blueShift);
      } else {
        pixel = colourMap ? colourMap->findNearest(colour) : 0;
      }
      if (format.bigEndian) pixel = format.bpp == 32 ? swap32(pixel) : format.bpp == 16 ? swap16(pixel) : pixel;
      fillRect(Rect(c.tl.x, y, c.br.x, y + 1), pixel);
    }
  }

  void FullFramePixelBuffer::applyPixelOpInPlace(const Rect& r, PixelOp op) {
    // Source and destination are the same pixels of this buffer, so the operation replaces them
    // where they lie.
    applyPixelOp(r.tl, this, r, op);
  }

}
