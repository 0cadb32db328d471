/*
 * Treats a press outside the widget, while this window holds the pointer grab, as the end of the
 * popup; other events go to the base class.
 */
#include "lib2/tx/TXWPopup.h"

#include "lib2/tx/TXWRoot.h"
#include "lib2/wvw/Widget.h"

namespace tx {

  void TXWPopup::handleEvent(TXWindow* window, XEvent* event) {
    wvw::Widget* widget = getWidget();
    if (event->type == ButtonPress && pointerGrabWindow == this && widget &&
        !widget->getRect().contains(rfb::Point(event->xbutton.x, event->xbutton.y))) {
      // This window is gone when the call returns.
      TXWRoot::instance()->closePopup(widget);
      return;
    }
    TXWParent::handleEvent(window, event);
  }

}
