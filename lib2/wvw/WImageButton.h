#ifndef LIB2_WVW_WIMAGEBUTTON_H
#define LIB2_WVW_WIMAGEBUTTON_H

#include "lib2/wvw/WBevelButton.h"
#include "lib2/wvw/WImage.h"

#include <memory>

namespace wvw {

  // A button showing an image: on a bevel-button face, or flat with a bevel
  // only while the pointer is over it. Disabled, it shows the disabled
  // image, a grey copy of the image when none was given.
  class WImageButton : public WBevelButton {
  public:
    WImageButton(bool bevelled, bool focusable) : WBevelButton(focusable), bevelled(bevelled) {}
    ~WImageButton() override;

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool pointerLeave(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    void setEnabled(bool enabled) override;

    // Before the button is first disabled.
    void setImages(WImage* image, WImage* disabledImage);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted; }

    bool isHovered() const { return hovered; }
    WImage* getDisabledImage() const { return disabledImage; }

  private:
    WImage* image = nullptr;          // not owned
    WImage* disabledImage = nullptr;  // owned only as ownDisabledImage
    std::unique_ptr<WImage> ownDisabledImage;
    bool bevelled;
    bool hovered = false;
    bool highlighted = false;
  };

}

#endif
