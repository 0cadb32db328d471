#ifndef LIB2_WVW_WEDITMENU_H
#define LIB2_WVW_WEDITMENU_H

#include "lib2/wvw/WInputHandler.h"

#include <memory>

namespace wvw {

  class WMenuItem;
  class WRootMenu;

  // The Copy, Paste and Select All context menu of texts. Not a widget: it
  // owns a root menu and hands the chosen entry to its callback.
  class WEditMenu : public WInputHandler {
  public:
    enum Entry { Copy = 1, Paste = 2, SelectAll = 4 };

    class Callback {
    public:
      virtual void editAction(int entry) = 0;
      virtual ~Callback() {}
    };

    // entries: the Entry bits to offer.
    WEditMenu(Callback* callback, int entries);
    ~WEditMenu() override;

    bool activated(Widget* w) override;
    // point in widget's coordinates
    void show(const rfb::Point& point, Widget* widget);

    WRootMenu* getMenu() const { return menu.get(); }

  private:
    Callback* callback;  // not owned
    std::unique_ptr<WRootMenu> menu;
    std::unique_ptr<WMenuItem> copyItem, pasteItem, selectAllItem;
  };

}

#endif
