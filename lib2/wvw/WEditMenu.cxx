/*
 * Builds a hidden popup menu from the requested entry bits and reports the chosen entry. The
 * object is the input handler of its own menu, so a choice arrives in activated, which finds the
 * item by its address.
 */
#include "lib2/wvw/WEditMenu.h"

#include "lib1/plat/Messages.h"
#include "lib2/wvw/Messages.h"
#include "lib2/wvw/WMenuItem.h"
#include "lib2/wvw/WRootMenu.h"

namespace wvw {

  namespace {
    const MessageCatalogue catalogue;
  }

  WEditMenu::WEditMenu(Callback* cb, int entries) : callback(cb), menu(new WRootMenu) {
    menu->setVisible(false);
    menu->setInputHandler(this);
    if (entries & Copy)
      copyItem.reset(new WMenuItem(menu.get(), PLAT_TEXT("wvw_weditmenu_copy"), false));
    if (entries & Paste)
      pasteItem.reset(new WMenuItem(menu.get(), PLAT_TEXT("wvw_weditmenu_paste"), false));
    if (entries & SelectAll)
      selectAllItem.reset(new WMenuItem(menu.get(), PLAT_TEXT("wvw_weditmenu_selectall"), false));
  }

  WEditMenu::~WEditMenu() {
    // The items were built on the menu, so they go before it.
    selectAllItem.reset();
    pasteItem.reset();
    copyItem.reset();
    menu.reset();
  }

  bool WEditMenu::activated(Widget* w) {
    // w is tested first because an entry not offered is null and would match a null w.
    if (w && w == copyItem.get()) callback->editAction(Copy);
    else if (w && w == pasteItem.get()) callback->editAction(Paste);
    else if (w && w == selectAllItem.get()) callback->editAction(SelectAll);
    // The menu is used after the callback, so editAction must not destroy this object.
    menu->dismiss();
    return false;
  }

  void WEditMenu::show(const rfb::Point& point, Widget* widget) { menu->popup(point, widget); }

}
