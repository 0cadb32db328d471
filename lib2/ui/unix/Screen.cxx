/*
 * Asks the toolkit's X display for the work area and screen size, testing the pointer first since
 * Xlib's macros dereference it unchecked.
 */
#include "lib2/ui/unix/Screen.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/WindowManager.h"

namespace ui {

  rfb::Rect screenWorkArea() {
    if (!toolkitDisplay) return rfb::Rect();
    return getWorkArea();
  }

  rfb::Point screenSize() {
    if (!toolkitDisplay) return rfb::Point();
    int s = DefaultScreen(toolkitDisplay);
    return rfb::Point(DisplayWidth(toolkitDisplay, s), DisplayHeight(toolkitDisplay, s));
  }

}
