#ifndef LIB2_RFB_RENDERINGHANDLER_H
#define LIB2_RFB_RENDERINGHANDLER_H

#include "lib2/rfb/Rect.h"

namespace rfb {

  class FullFramePixelBuffer;

  // The target a rectangle is decoded into: the pixel buffer to write and
  // the report of every piece written.
  class RenderingHandler {
  public:
    explicit RenderingHandler(FullFramePixelBuffer* pb = nullptr) : renderBuffer(pb) {}
    virtual ~RenderingHandler() {}
    // The pixels of r in renderBuffer have changed.
    virtual void rectDamaged(const Rect&) {}

    FullFramePixelBuffer* renderBuffer;  // not owned
  };

}

#endif
