/*
 * Turns pointer and key input into one pressed flag and reports a completed press through
 * activated. Each change goes through setPressed, which calls valueChanged so that subclasses can
 * react to it.
 */
#include "lib2/wvw/WButton.h"

namespace wvw {

  namespace {
    const unsigned XK_Return = 0xff0d, XK_space = 0x20;
  }

  bool WButton::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this) {
      // Dragging off the button cancels the press, and dragging back with a button held restores
      // it.
      if (!getRect().contains(pos)) setPressed(false);
      else if (buttonMask) setPressed(true);
    }
    return WLayout::pointerMove(pos, w);
  }

  bool WButton::buttonDown(int button, Widget* w) {
    if (w == this && button == 0) setPressed(true);
    return WLayout::buttonDown(button, w);
  }

  bool WButton::buttonUp(int button, Widget* w) {
    // A release counts only while still pressed, so letting go outside activates nothing.
    if (w == this && button == 0 && pressed) {
      setPressed(false);
      if (activated(this)) return true;
    }
    return WLayout::buttonUp(button, w);
  }

  bool WButton::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (w != this || (keysym != XK_Return && keysym != XK_space))
      return WLayout::keyEvent(keysym, down, w);
    // Activates only on a release that ends a press. A repeated key-down changes no state, and a
    // key-down is itself returned as unhandled.
    return setPressed(down) && !down && activated(this);
  }

  bool WButton::enabledChanged(Widget* w) {
    if (w == this && content) content->setEnabled(enabled);
    return WLayout::enabledChanged(w);
  }

  bool WButton::canTakeFocus() { return focusable && enabled && visible; }

  void WButton::setContent(Widget* widget) {
    if (content) removeChild(content);
    content = widget;
    if (content) addChild(content);
  }

  bool WButton::setPressed(bool p) {
    if (p == pressed) return false;
    pressed = p;
    valueChanged(this);
    return true;
  }

}
