#ifndef LIB2_QNUTIL_SCALER_H
#define LIB2_QNUTIL_SCALER_H

#include "lib1/plat/MBuf.h"
#include "lib2/rfb/PixelBuffer.h"

#include <cstdint>

namespace qnutil {

  // Presents a source pixel buffer resized to dstSz in the destination
  // format. Every output pixel is the box-filtered mean of the source area
  // it covers, in integers: along x the source is srcSz.x pixels of dstSz.x
  // units and the output dstSz.x pixels of srcSz.x units, so every overlap
  // is a whole number; likewise along y. Any rectangle of the output gives
  // the same pixels as a request for the whole output, so owners may scale
  // in strips.
  //
  // Order of use: set dstPF/dstCM (or let setSource take them) and
  // coords_.dstSz, call setSource, then getImage as often as needed; after
  // changing dstSz, the destination format or the source's format, call
  // update.
  class Scaler : public rfb::ImageGetter {
  public:
    struct Coords {
      rfb::Point srcSz;
      rfb::Point dstSz;
    };
    // Column sums of the vertical pass; zero between calls.
    struct Accum {
      int32_t r, g, b, a;
    };
    // Scales the output rectangle of width x height whose top-left lies at
    // dstOrigin on the common grid, reading the source from srcOrigin.
    // Strides are in pixels.
    typedef void (*ScaleFn)(int width, int height, uint8_t* dst, int dstStride,
                            const rfb::PixelFormat& dstPF, const rfb::ColourMap* dstCM,
                            const uint8_t* src, int srcStride, const rfb::PixelFormat& srcPF,
                            const rfb::ColourMap* srcCM, const rfb::Point& srcOrigin,
                            const rfb::Point& dstOrigin, const Coords& coords, Accum* row);

    Scaler();
    ~Scaler() override;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    // pb must outlive every getImage. With useSourceFormat the output takes
    // pb's format and colour map.
    void setSource(rfb::PixelBuffer* pb, bool useSourceFormat);
    // Grows the accumulator row to dstSz.x and chooses the kernel; nothing
    // without a source.
    void update();
    // buf receives r.tl; r must lie inside (0, 0)-dstSz and buf hold
    // stride x (height - 1) + width pixels.
    void getImage(void* buf, const rfb::Rect& r, int stride = 0) override;

    // The kernel for the pair, or null when there is none.
    static ScaleFn getScaleFn(const rfb::PixelFormat& srcPF, const rfb::PixelFormat& dstPF);
    static bool canScale(const rfb::PixelFormat& srcPF, const rfb::PixelFormat& dstPF) {
      return getScaleFn(srcPF, dstPF) != nullptr;
    }

    int accumLength() const { return accum.length(); }
    bool hasScaleFn() const { return scaleFn != nullptr; }

    Coords coords_;
    rfb::PixelFormat dstPF;
    rfb::ColourMap* dstCM;  // not owned; needed for a colour-mapped dstPF

  private:
    plat::MBuf<Accum> accum;
    rfb::PixelBuffer* source;  // not owned
    ScaleFn scaleFn;
  };

}

#endif
