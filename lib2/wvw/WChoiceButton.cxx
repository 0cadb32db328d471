/*
 * Sends a key press and its release to the same handler: menuWasClosed remembers at each press
 * whether the menu was closed, and the release is routed by that, not by the menu's state at that
 * time.
 */
#include "lib2/wvw/WChoiceButton.h"

#include "lib2/wvw/WMenu.h"

namespace wvw {

  namespace {
    const unsigned XK_Return = 0xff0d;
  }

  bool WChoiceButton::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (w != this) return WArrowButton::keyEvent(keysym, down, w);
    if (down) {
      menuWasClosed = !menu->isVisible();
      // The open list takes Return and Space too, not the button.
      if (!menuWasClosed) return Widget::keyEvent(keysym, down, w);
      return WArrowButton::keyEvent(keysym, down, w);
    }
    if (menuWasClosed) {
      // Used up by one release, so another without a new press is swallowed below.
      menuWasClosed = false;
      return WArrowButton::keyEvent(keysym, down, w);
    }
    if (keysym == XK_Return) setPressed(false);
    return true;
  }

}
