#ifndef LIB2_QNUTIL_NAMEDIMAGELOADER_H
#define LIB2_QNUTIL_NAMEDIMAGELOADER_H

#include "lib2/qnutil/NamedImageFinder.h"
#include "lib2/qnutil/PngFile.h"
#include "lib2/rfb/ImageLoader.h"

#include <memory>

namespace qnutil {

  // Loads the embedded image of a base name at a size, choosing the variant
  // with NamedImageFinder and scaling it when its size differs.
  class NamedImageLoader : public rfb::ImageLoader, public NamedImageFinder {
  public:
    // size (0, 0) means the natural size at the current density. Throws
    // plat::Exception when no variant fits, PngException on bad data.
    NamedImageLoader(const char* name, rfb::Point size, bool premultiply);

    rfb::Point getSize() override { return size; }
    rfb::PixelFormat getPF() override { return file->getPF(); }
    void load(rfb::FullFramePixelBuffer* pb, const rfb::Point& pos) override;

    bool open(const char* name) override;
    rfb::Point openedSize() override { return file->getSize(); }
    bool isOpen() override { return file != nullptr; }

  private:
    rfb::Point size;
    std::unique_ptr<PngFile> file;
    bool premultiply;
  };

}

#endif
