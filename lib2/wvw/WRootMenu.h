#ifndef LIB2_WVW_WROOTMENU_H
#define LIB2_WVW_WROOTMENU_H

#include "lib2/wvw/WMenu.h"

namespace wvw {

  class WRoot;

  // A menu shown on the screen in a popup of its own: the context menus and
  // a choice's list.
  class WRootMenu : public WMenu {
  public:
    explicit WRootMenu(WRoot* root = nullptr);

    void dismiss() override;
    // point is relative to widget, or a root position without one.
    void popup(const rfb::Point& point, Widget* widget);

  private:
    WRoot* root;
  };

}

#endif
