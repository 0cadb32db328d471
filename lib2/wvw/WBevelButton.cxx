/*
 * Paints a raised or sunken face by the pressed state and keeps the content inset within it. Focus
 * and pressed changes invalidate the button, while a resize or new content places the content
 * again.
 */
#include "lib2/wvw/WBevelButton.h"

#include "lib2/rfb/FullFramePixelBuffer.h"

namespace wvw {

  bool WBevelButton::focusChanged(bool backwards, Widget* w) {
    if (w == this) invalidate();
    return WButton::focusChanged(backwards, w);
  }

  bool WBevelButton::valueChanged(Widget* w) {
    if (w == this) invalidate();
    return WButton::valueChanged(w);
  }

  bool WBevelButton::resized(Widget* w) {
    if (w == this) placeContent();
    return WButton::resized(w);
  }

  void WBevelButton::paint(rfb::FullFramePixelBuffer* pb) {
    rfb::Rect face(2, 2, width() - 2, height() - 2);
    if (!enabled) pb->fillRect(face, pixel(pb, Colour::paleGrey));
    else if (pressed) pb->fillGradient(face, Colour::grey.rgb(), Colour::lightGrey.rgb());
    else pb->fillGradient(face, Colour::paleGrey.rgb(), Colour::grey.rgb());
    // Comes after the face fill, which would otherwise cover the content; the bevel and focus
    // outline follow on top.
    WButton::paint(pb);
    paintBevel(pb, getRect(), !pressed, false);
    if (hasFocus()) paintOutline(pb, getRect(), true);
  }

  rfb::Point WBevelButton::getPreferredSize() {
    rfb::Point p = content ? content->getPreferredSize() : rfb::Point();
    // Matches the 3-pixel inset on each side in placeContent: a 4 by 4 arrow asks for 10 by 10.
    return p + rfb::Point(6, 6);
  }

  void WBevelButton::setContent(Widget* widget) {
    WButton::setContent(widget);
    placeContent();
  }

  void WBevelButton::placeContent() {
    if (content) setChildRect(content, rfb::Rect(3, 3, width() - 3, height() - 3));
  }

}
