/*
 * Swaps the button's content between an image and its disabled form, and tracks hovering for the
 * flat look. A bevelled button leaves painting to its base class; a flat one draws its content
 * first and adds a bevel while it is pressed, highlighted or hovered.
 */
#include "lib2/wvw/WImageButton.h"

namespace wvw {

  // The grey copy may be the content and is deleted before the base class, so it is let go first.
  WImageButton::~WImageButton() { setContent(nullptr); }

  void WImageButton::setImages(WImage* i, WImage* disabled) {
    image = i;
    disabledImage = disabled;
    setContent(image);
  }

  void WImageButton::setHighlighted(bool h) {
    highlighted = h;
    invalidate();
  }

  void WImageButton::setEnabled(bool e) {
    Widget::setEnabled(e);
    if (e) {
      setContent(image);
      return;
    }
    // Made at the first disabling and then kept, so later changes to the image's pixels do not
    // show in it.
    if (!disabledImage && image) {
      ownDisabledImage.reset(image->makeGreyCopy());
      disabledImage = ownDisabledImage.get();
    }
    setContent(disabledImage);
  }

  // Not the push button's tracking: leaving a pressed image button does not
  // release it.
  bool WImageButton::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this && !hovered) {
      hovered = true;
      invalidate();
    }
    return Widget::pointerMove(pos, w);
  }

  bool WImageButton::pointerLeave(Widget* w) {
    if (w == this) {
      hovered = false;
      pressed = false;
      invalidate();
    }
    return Widget::pointerLeave(w);
  }

  void WImageButton::paint(rfb::FullFramePixelBuffer* pb) {
    if (bevelled) {
      WBevelButton::paint(pb);
      return;
    }
    WLayout::paint(pb);
    if (pressed || highlighted || hovered) paintBevel(pb, getRect(), highlighted || pressed, false);
  }

}
