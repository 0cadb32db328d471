#ifndef LIB2_RFB_PIXELBUFFER_H
#define LIB2_RFB_PIXELBUFFER_H

#include "lib2/rfb/PixelFormat.h"
#include "lib2/rfb/PixelOp.h"
#include "lib2/rfb/Rect.h"

#include <cstddef>
#include <cstdint>

namespace rfb {

  class ColourMap;
  class FullFramePixelBuffer;
  class Region;

  // A source of pixels.
  class ImageGetter {
  public:
    virtual ~ImageGetter() {}
    // Copies the pixels of r row by row into dest, whose rows are
    // destStride pixels apart (0: the width of r).
    virtual void getImage(void* dest, const Rect& r, int destStride = 0) = 0;
  };

  // A rectangle of pixels in one format, readable by row pointer and stride.
  class PixelBuffer : public ImageGetter {
  public:
    PixelBuffer();
    PixelBuffer(const PixelFormat& pf, int width, int height, ColourMap* cm);
    PixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm);

    void getImage(void* dest, const Rect& r, int destStride = 0) override;
    virtual ColourMap* getColourMap() const { return colourMap; }
    // The pixel at r's top-left; *stride receives the row distance in pixels.
    virtual const uint8_t* getPixelsR(const Rect& r, int* stride) = 0;
    virtual void pixelsChanged(const Region& changed);
    virtual bool reservedQuery() { return false; }

    const PixelFormat& getPf() const { return format; }
    Rect getRect() const { return Rect(origin, Point(origin.x + width_, origin.y + height_)); }
    int width() const { return width_; }
    int height() const { return height_; }

    // Combines this buffer's pixels from sp on into dr of dst with op.
    void applyPixelOp(const Point& sp, FullFramePixelBuffer* dst, const Rect& dr, PixelOp op);

  protected:
    PixelFormat format;
    int width_, height_;
    Point origin;
    ColourMap* colourMap;  // not owned here
  };

  class WritablePixelBuffer : public PixelBuffer {
  public:
    using PixelBuffer::PixelBuffer;
    const uint8_t* getPixelsR(const Rect& r, int* stride) override { return getPixelsRW(r, stride); }
    virtual uint8_t* getPixelsRW(const Rect& r, int* stride) = 0;
  };

  // Copies height rows of width pixels, one block move per row. Strides are
  // in pixels, 0 meaning width.
  void copyRows(const uint8_t* src, uint8_t* dst, int width, int height, int bytesPerPixel,
                int srcStride, int dstStride);

  // Copies pixels with their order reversed: destination row r is source
  // row r mirrored. With quarterTurn the source is an image of width rows
  // and height columns turned a quarter turn clockwise (destination row r,
  // column k is source row width - 1 - k, column r). Strides in pixels, 0
  // meaning width (quarter turn: height for the source).
  void mirrorRows(const uint8_t* src, uint8_t* dst, int width, int height, int bytesPerPixel,
                  int srcStride, int dstStride, bool quarterTurn);

}

#endif
