#ifndef LIB2_RFB_CONFIGURABLEPIXELBUFFER_H
#define LIB2_RFB_CONFIGURABLEPIXELBUFFER_H

#include "lib2/rfb/FullFramePixelBuffer.h"

namespace rfb {

  // A buffer whose format and size can be changed.
  class ConfigurablePixelBuffer : public FullFramePixelBuffer {
  public:
    ConfigurablePixelBuffer() : preserveOnResize(false), retainContents(true) {}
    // No memory yet; the stride is the width.
    ConfigurablePixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm)
      : FullFramePixelBuffer(pf, r, cm, nullptr), preserveOnResize(false), retainContents(true) {}

    virtual void setPF(const PixelFormat& pf) = 0;
    // Width and height; the origin stays.
    virtual void setSize(const Point& size) = 0;
    // Width and height, keeping only the pixels of keep that both sizes
    // hold; the rest is black. The new memory comes zeroed and untouched,
    // so that a size change costs the copy of keep and no more however
    // large the new size.
    virtual void resizeKeeping(const Point& size, const Rect& keep) = 0;
    // Moves the buffer in its coordinate space; the pixels stay.
    void setOrigin(const Point& p) { origin = p; }
    // Turning it off blackens the buffer.
    void setRetainContents(bool retain);

    // Keeps the top-left part of the picture across setSize.
    bool preserveOnResize;

  protected:
    bool retainContents;
  };

}

#endif
