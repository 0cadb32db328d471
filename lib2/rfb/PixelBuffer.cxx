/*
 * Supplies the common part of pixel buffers and two helpers that copy pixels between byte blocks.
 * getImage asks the subclass for a row pointer and stride through getPixelsR and hands both to
 * copyRows. copyRows moves whole runs of bytes, while mirrorRows must go pixel by pixel because
 * the order within a row changes.
 */
#include "lib2/rfb/PixelBuffer.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/PixelAccess.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("PixelBuffer");

}

namespace rfb {

  PixelBuffer::PixelBuffer() : width_(0), height_(0), colourMap(nullptr) {}

  PixelBuffer::PixelBuffer(const PixelFormat& pf, int w, int h, ColourMap* cm)
    : format(pf), width_(w), height_(h), colourMap(cm) {}

  PixelBuffer::PixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm)
    : format(pf), width_(r.width()), height_(r.height()), origin(r.tl), colourMap(cm) {}

  void PixelBuffer::getImage(void* dest, const Rect& r, int destStride) {
    if (r.is_empty()) return;
    int srcStride;
    const uint8_t* src = getPixelsR(r, &srcStride);
    copyRows(src, static_cast<uint8_t*>(dest), r.width(), r.height(), format.bpp / 8, srcStride,
             destStride);
  }

  void PixelBuffer::pixelsChanged(const Region&) {}

  void copyRows(const uint8_t* src, uint8_t* dst, int width, int height, int bytesPerPixel,
                int srcStride, int dstStride) {
    if (width <= 0 || height <= 0) return;
    ptrdiff_t srcRow = static_cast<ptrdiff_t>(srcStride ? srcStride : width) * bytesPerPixel;
    ptrdiff_t dstRow = static_cast<ptrdiff_t>(dstStride ? dstStride : width) * bytesPerPixel;
    size_t lineBytes = static_cast<size_t>(width) * bytesPerPixel;
    // Without gaps between rows on either side the image is one run of bytes, so a single move
    // does: 640x480 at 4 bytes is 1228800 bytes.
    if (srcRow == dstRow && static_cast<size_t>(srcRow) == lineBytes && src != dst) {
      memmove(dst, src, lineBytes * height);
      return;
    }
    for (int y = 0; y < height; y++, src += srcRow, dst += dstRow) memmove(dst, src, lineBytes);
  }

  // The blocks must not overlap, as source pixels are read after others have been written. For a
  // quarter turn with width 2 and height 3, the source has 2 rows of 3 pixels, and destination row
  // 0 takes column 0 of source row 1, then of row 0.
  void mirrorRows(const uint8_t* src, uint8_t* dst, int width, int height, int bytesPerPixel,
                  int srcStride, int dstStride, bool quarterTurn) {
    if (width <= 0 || height <= 0) return;
    ptrdiff_t dstRow = static_cast<ptrdiff_t>(dstStride ? dstStride : width) * bytesPerPixel;
    ptrdiff_t srcRow = static_cast<ptrdiff_t>(srcStride ? srcStride : quarterTurn ? height : width) *
                       bytesPerPixel;
    // A pixel size outside 1 to 4 bytes leaves dst untouched.
    withPixelSize(bytesPerPixel, [&](auto n) {
      constexpr int N = decltype(n)::value;
      for (int r = 0; r < height; r++) {
        uint8_t* out = dst + r * dstRow;
        for (int k = 0; k < width; k++, out += N) {
          const uint8_t* in = quarterTurn ? src + (width - 1 - k) * srcRow + static_cast<ptrdiff_t>(r) * N
                                          : src + r * srcRow + static_cast<ptrdiff_t>(width - 1 - k) * N;
          memcpy(out, in, N);
        }
      }
    });
  }

}
