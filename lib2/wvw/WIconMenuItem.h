/*
 * Extends a menu entry with an optional icon that it owns; size and layout allow for the icon once
 * setIcon has been called.
 */
#ifndef LIB2_WVW_WICONMENUITEM_H
#define LIB2_WVW_WICONMENUITEM_H

#include "lib2/wvw/WIcon.h"
#include "lib2/wvw/WMenuItem.h"

#include <memory>

namespace wvw {

  // A menu entry with an icon at its right end.
  class WIconMenuItem : public WMenuItem {
  public:
    WIconMenuItem(WMenu* menu, const char* text, bool checkable)
      : WMenuItem(menu, text, checkable) {}
    ~WIconMenuItem() override;

    bool resized(Widget* w) override;
    rfb::Point getPreferredSize() override;
    void layoutContent() override;

    // WIcon keeps just the pointer, so bitmap must outlive the icon.
    void setIcon(const uint8_t* bitmap, const rfb::Point& size);

  private:
    std::unique_ptr<WIcon> icon;
  };

}

#endif
