/*
 * Places a menu on the screen through a WRoot, which popup takes from the given widget and keeps
 * for dismiss.
 */
#include "lib2/wvw/WRootMenu.h"

#include "lib1/plat/Exception.h"
#include "lib2/wvw/WRoot.h"

#include <algorithm>

namespace wvw {

  WRootMenu::WRootMenu(WRoot* r) : root(r) {}

  void WRootMenu::dismiss() {
    if (root) root->showPopup(this, false, false, rfb::Point(0, 0));
    setVisible(false);
  }

  void WRootMenu::popup(const rfb::Point& point, Widget* widget) {
    rfb::Point p = point;
    if (widget) {
      rfb::Point origin;
      root = widget->getRoot(&origin);
      p = origin + point;
    }
    PLAT_ASSERT(root);
    rfb::Rect screen = root->getScreenRect();
    // Comes before the clamping, as the limit can rearrange the columns and change both width and
    // height.
    setMaximumHeight(screen.height());
    // Taking the maximum last keeps the top left corner on the screen even if the menu is larger
    // than it.
    int x = std::max(screen.tl.x, std::min(p.x, screen.br.x - width()));
    int y = std::max(screen.tl.y, std::min(p.y, screen.br.y - height()));
    root->showPopup(this, true, true, rfb::Point(x, y));
    takeFocus();
    setVisible(true);
  }

}
