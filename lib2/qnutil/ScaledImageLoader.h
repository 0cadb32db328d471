#ifndef LIB2_QNUTIL_SCALEDIMAGELOADER_H
#define LIB2_QNUTIL_SCALEDIMAGELOADER_H

#include "lib2/rfb/ImageLoader.h"

namespace qnutil {

  // Presents another loader's image resized to a target size.
  class ScaledImageLoader : public rfb::ImageLoader {
  public:
    // source is not owned.
    ScaledImageLoader(rfb::ImageLoader* source, rfb::Point size) : il(source), size(size) {}

    rfb::Point getSize() override { return size; }
    rfb::PixelFormat getPF() override { return il->getPF(); }
    // pb must have the source's format.
    void load(rfb::FullFramePixelBuffer* pb, const rfb::Point& pos) override;

  private:
    rfb::ImageLoader* il;
    rfb::Point size;
  };

}

#endif
