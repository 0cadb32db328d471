/*
 * Keeps a resized copy of a source buffer up to date on demand. A change is announced in this
 * buffer's coordinates, mapped back to the source, and then scaled into the cache, from which
 * getPixelsR reads. Without scaling the cache is empty and reads go to the source.
 */
#include "lib2/qnutil/ScaledPixelBuffer.h"

#include "lib2/rfb/Region.h"

namespace qnutil {

  void ScaledPixelBuffer::setSource(rfb::PixelBuffer* src, bool takeFormat) {
    source = src;
    colourMap = src->getColourMap();
    scaler.setSource(src, takeFormat);
    if (takeFormat) setPF(src->getPf());
    // An empty cache means that no differing size is in force, so the new source may set the size.
    if (cache.width() == 0 || cache.height() == 0) setSize(rfb::Point(src->width(), src->height()));
  }

  void ScaledPixelBuffer::setPF(const rfb::PixelFormat& pf) {
    format = pf;
    scaler.dstPF = pf;
    scaler.dstCM = source ? source->getColourMap() : nullptr;
    scaler.update();
    cache.setPF(pf);
  }

  void ScaledPixelBuffer::setSize(rfb::Point size) {
    width_ = size.x;
    height_ = size.y;
    scaler.coords_.dstSz = size;
    scaler.update();
    cache.setSize(isScaling() ? size : rfb::Point(0, 0));
  }

  const uint8_t* ScaledPixelBuffer::getPixelsR(const rfb::Rect& r, int* stride) {
    if (!isScaling()) return source->getPixelsR(r - origin + source->getRect().tl, stride);
    return cache.getPixelsRW(r - origin, stride);
  }

  void ScaledPixelBuffer::pixelsChanged(const rfb::Region& region) {
    if (region.is_empty() || !source) return;
    rfb::Rect e = region.getBoundingRect() - origin;
    const rfb::Point& s = scaler.coords_.srcSz;
    const rfb::Point& d = scaler.coords_.dstSz;
    if (d.x <= 0 || d.y <= 0) return;
    // Rounds outwards to cover each source pixel touched: from 100 to 150 wide, columns 10 to 20
    // need source columns 6 to 14.
    rfb::Rect src(s.x * e.tl.x / d.x, s.y * e.tl.y / d.y, (s.x * e.br.x + d.x - 1) / d.x,
                  (s.y * e.br.y + d.y - 1) / d.y);
    // Rounding up could make an empty area non-empty.
    if (e.is_empty()) src.br = src.tl;
    // Region clamps to its 16-bit coordinates.
    source->pixelsChanged(rfb::Region(src + source->getRect().tl));
    if (!isScaling() || s.x <= 0 || s.y <= 0) return;
    // Areas outside the buffer have no scaled pixels to compute.
    rfb::Rect inside = e.intersect(rfb::Rect(0, 0, d.x, d.y));
    if (inside.is_empty()) return;
    int cacheStride;
    uint8_t* pixels = cache.getPixelsRW(inside, &cacheStride);
    scaler.getImage(pixels, inside, cacheStride);
  }

}
