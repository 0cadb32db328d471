#ifndef LIB2_RFB_FULLFRAMEPIXELBUFFER_H
#define LIB2_RFB_FULLFRAMEPIXELBUFFER_H

#include "lib2/rfb/PixelBuffer.h"

namespace rfb {

  // A buffer whose pixels lie in one block of memory that it does not own.
  // Every drawing operation clips to the buffer and never fails.
  class FullFramePixelBuffer : public WritablePixelBuffer {
  public:
    FullFramePixelBuffer();
    // A stride of 0 means the width.
    FullFramePixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm, uint8_t* data,
                         int stride = 0);
    // Shares source's memory for the part of area inside it, addressed so
    // that area's top-left is (0, 0). Valid while source keeps its memory.
    FullFramePixelBuffer(WritablePixelBuffer& source, const Rect& area);

    uint8_t* getPixelsRW(const Rect& r, int* stride) override;

    // Renames the coordinates: the buffer's top-left pixel becomes topLeft.
    // Views drawn by widgets are given their owner's coordinates this way.
    void moveOrigin(const Point& topLeft) { origin = topLeft; }

    // Pixel values as stored: 24-bit ones least significant byte first.
    // No bounds check.
    uint32_t getPixel(const Point& p) const;
    void setPixelAt(const Point& p, uint32_t pixel);

    void fillRect(const Rect& r, uint32_t pixel);
    void drawRect(const Rect& r, uint32_t pixel, int thickness = 1);
    void setPixel(const Point& p, uint32_t pixel);
    // p2 itself is not drawn.
    void drawLine(const Point& p1, const Point& p2, uint32_t pixel);
    void drawRoundedRect(const Rect& r, int radius, uint32_t pixel);
    // pixels holds rows of stride pixels whose first is r's top-left, even
    // when that corner is clipped away.
    void imageRect(const Rect& r, const void* pixels, int stride = 0);
    // Each destination pixel p of r receives the pixel that was at p - delta.
    void copyRect(const Rect& r, const Point& delta);
    void fillBitmap(const Rect& r, uint32_t pixel, const uint8_t* bitmap, int stride = 0,
                    int bitOffset = 0);
    void maskImageRect(const Rect& r, const void* pixels, const uint8_t* mask, int stride = 0,
                       int maskStride = 0, int bitOffset = 0);
    void xorRect(const Rect& r, uint32_t value);
    void fillGradient(const Rect& r, const Rgb& top, const Rgb& bottom);
    void applyPixelOpInPlace(const Rect& r, PixelOp op);

  protected:
    uint8_t* pixelAddress(int x, int y) const {
      return data + (static_cast<ptrdiff_t>(y - origin.y) * stride + (x - origin.x)) *
                      (format.bpp / 8);
    }
    // 0 for sizes no loop handles, so that drawing does nothing.
    int bytesPerPixel() const;

    uint8_t* data;  // the pixel at origin; not owned
    int stride;     // in pixels
  };

}

#endif
