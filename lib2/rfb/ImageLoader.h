#ifndef LIB2_RFB_IMAGELOADER_H
#define LIB2_RFB_IMAGELOADER_H

#include "lib2/rfb/PixelFormat.h"
#include "lib2/rfb/Rect.h"

namespace rfb {

  class FullFramePixelBuffer;

  // Everything that can fill a pixel buffer with an image.
  class ImageLoader {
  public:
    virtual ~ImageLoader() {}
    virtual Point getSize() = 0;
    virtual PixelFormat getPF() = 0;
    // Writes the image into pb with its top-left pixel at pos.
    virtual void load(FullFramePixelBuffer* pb, const Point& pos) = 0;
  };

}

#endif
