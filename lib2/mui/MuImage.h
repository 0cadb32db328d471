#ifndef LIB2_MUI_MUIMAGE_H
#define LIB2_MUI_MUIMAGE_H

#include "lib2/mui/MuContainer.h"
#include "lib2/rfb/PixelBuffer.h"

#include <memory>

namespace mui {

  class MuButton;
  class MuFrame;
  class MuLayout;
  class MuStatic;

  // An image, named in the resource registry or given as pixels; name and
  // source are kept by the back-end.
  class MuImage : public MuElement {
  public:
    MuImage(MuContainer* parent, const char* name) : MuElement(parent, name, nullptr) {}
    ~MuImage() override;

    static MuImage* create(MuContainer* parent, const char* name, const char* imageName,
                           MuSize size = MuSize());

    // False when the image cannot be loaded.
    virtual bool setImage(const char* imageName, MuSize size) = 0;
    virtual void setPixelBuffer(rfb::PixelBuffer* source, bool takeOwnership) = 0;
    virtual MuSize getImageSize() = 0;

    const char* getImageName() const { return imageName; }
    const char* typeName() override { return "image"; }
    plat::DString dumpState() override;

  protected:
    plat::String imageName;
    std::unique_ptr<rfb::PixelBuffer> source;
  };

  typedef MuImage* (*MuImageFactory)(MuContainer* parent, const char* name, const char* imageName,
                                     MuSize size);
  extern MuImageFactory muImageFactory;

  // An icon, a text and an optional link in a bordered pale frame; starts
  // hidden. Deleting it removes the frame from the parent.
  class MuInfoFrame {
  public:
    enum Kind {
      Success = 1, Warning = 2, Error = 3, Locked = 4, Default = 5, Preference = 6, Notify = 7
    };

    MuInfoFrame(MuContainer* parent, const char* name);
    ~MuInfoFrame();
    MuInfoFrame(const MuInfoFrame&) = delete;
    MuInfoFrame& operator=(const MuInfoFrame&) = delete;

    // A null text hides the frame. The link, when given, is a hyperlink
    // button "link" whose Activated the owner observes.
    void show(int kind, const char* text, const char* linkText = nullptr);
    void setShown(bool shown);

    MuFrame* getFrame() const { return frame; }
    MuButton* getLink() const { return link; }
    static const char* iconName(int kind);

  private:
    MuContainer* parent;
    MuFrame* frame;
    MuLayout* split;
    MuLayout* iconLayout;
    MuLayout* textLayout;
    MuImage* icon;
    MuStatic* text;
    MuStatic* spacer = nullptr;
    MuButton* link = nullptr;
  };

}

#endif
