/*
 * Shows either an image found by name or a pixel buffer handed in by the owner. Each setter
 * replaces what the other left: setImage drops an owned buffer, setPixelBuffer clears the name.
 * The source member holds a buffer only while this element owns it.
 */
#include "lib2/mui/wvw/MuImageWvw.h"

#include "lib2/mui/MuButton.h"
#include "lib2/mui/wvw/MuCommonWvw.h"

namespace mui {

  MuImageWvw::MuImageWvw(MuContainer* parent, const char* name, const char* imageName_, MuSize size)
    : MuImage(parent, name) {
    setImage(imageName_, size);
    setPeer(new MuCommonWvw(&image));
  }

  MuImageWvw::~MuImageWvw() {}

  MuImage* MuImageWvw::create(MuContainer* parent, const char* name, const char* imageName,
                              MuSize size) {
    return new MuImageWvw(parent, name, imageName, size);
  }

  bool MuImageWvw::setImage(const char* name, MuSize size) {
    if (textDiffers(imageName, name)) imageName = plat::String(name);
    // The widget lets go of the buffer before it is freed.
    image.setImage(name, rfb::Point(size.width, size.height));
    source.reset();
    MuSize shown = getImageSize();
    return shown.width > 0 || shown.height > 0;
  }

  void MuImageWvw::setPixelBuffer(rfb::PixelBuffer* buffer, bool takeOwnership) {
    imageName = plat::String();
    // The widget turns to the new buffer before source lets go of the old one, so it never points
    // at freed pixels.
    image.setBuffer(buffer);
    // A buffer this element already owns stays owned whatever the caller says.
    if (source.get() != buffer) source.reset(takeOwnership ? buffer : nullptr);
  }

  MuSize MuImageWvw::getImageSize() {
    rfb::PixelBuffer* shown = image.getShown();
    return shown ? MuSize(shown->width(), shown->height()) : MuSize();
  }

}
