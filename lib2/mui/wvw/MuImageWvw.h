/*
 * Declares an image element whose drawing is done by a WImage member, while the name and an owned
 * buffer are kept in MuImage.
 */
#ifndef LIB2_MUI_WVW_MUIMAGEWVW_H
#define LIB2_MUI_WVW_MUIMAGEWVW_H

#include "lib2/mui/MuImage.h"
#include "lib2/wvw/WImage.h"

namespace mui {

  // A named embedded image or a pixel buffer given by the owner.
  class MuImageWvw : public MuImage {
  public:
    MuImageWvw(MuContainer* parent, const char* name, const char* imageName, MuSize size);
    ~MuImageWvw() override;

    static MuImage* create(MuContainer* parent, const char* name, const char* imageName, MuSize size);

    bool setImage(const char* imageName, MuSize size) override;
    void setPixelBuffer(rfb::PixelBuffer* buffer, bool takeOwnership) override;
    MuSize getImageSize() override;

    // Points at a member, so it is good only as long as the element lives.
    wvw::WImage* getWidget() { return &image; }

  private:
    wvw::WImage image;
  };

}

#endif
