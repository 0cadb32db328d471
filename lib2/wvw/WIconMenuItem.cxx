/*
 * Keeps an owned icon as a child at the right edge of a menu entry, placed again after each change
 * of icon or size.
 */
#include "lib2/wvw/WIconMenuItem.h"

namespace wvw {

  WIconMenuItem::~WIconMenuItem() {
    // icon is deleted before the base destructor runs, so it is unhooked here first.
    if (icon) removeChild(icon.get());
  }

  void WIconMenuItem::setIcon(const uint8_t* bitmap, const rfb::Point& size) {
    if (icon) removeChild(icon.get());
    icon.reset(new WIcon(bitmap, size));
    icon->setSize(size.x, size.y);
    addChild(icon.get());
    layoutContent();
  }

  bool WIconMenuItem::resized(Widget* w) {
    bool consumed = WMenuItem::resized(w);
    if (w == this) layoutContent();
    return consumed;
  }

  rfb::Point WIconMenuItem::getPreferredSize() {
    rfb::Point p = WMenuItem::getPreferredSize();
    // The icon's width plus a gap of 8 pixels.
    if (icon) p.x += icon->getPreferredSize().x + 8;
    return p;
  }

  void WIconMenuItem::layoutContent() {
    WMenuItem::layoutContent();
    if (icon) moveChild(icon.get(), rfb::Point(width() - icon->getPreferredSize().x, 0));
  }

}
