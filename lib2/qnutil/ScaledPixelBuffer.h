#ifndef LIB2_QNUTIL_SCALEDPIXELBUFFER_H
#define LIB2_QNUTIL_SCALEDPIXELBUFFER_H

#include "lib2/qnutil/Scaler.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/PixelBuffer.h"

namespace qnutil {

  // A read-only view of another buffer resized to a chosen size. Scaled
  // pixels exist only for areas announced through pixelsChanged; while the
  // size equals the source's, the source's own pixels are handed out.
  class ScaledPixelBuffer : public rfb::PixelBuffer {
  public:
    ScaledPixelBuffer() : source(nullptr) {}
    ScaledPixelBuffer(const ScaledPixelBuffer&) = delete;
    ScaledPixelBuffer& operator=(const ScaledPixelBuffer&) = delete;

    // src is not owned. With takeFormat this buffer takes src's format. A
    // fresh buffer, or one showing its source unscaled, takes src's size.
    void setSource(rfb::PixelBuffer* src, bool takeFormat);
    void setPF(const rfb::PixelFormat& pf);
    void setSize(rfb::Point size);

    const uint8_t* getPixelsR(const rfb::Rect& r, int* stride) override;
    // Passes the source area under region on to the source, then scales
    // the part of region inside this buffer into the cache.
    void pixelsChanged(const rfb::Region& region) override;

    rfb::PixelBuffer* getSource() const { return source; }
    bool isScaling() const { return scaler.coords_.srcSz != scaler.coords_.dstSz; }

  private:
    rfb::PixelBuffer* source;
    rfb::ManagedPixelBuffer cache;
    Scaler scaler;
  };

}

#endif
