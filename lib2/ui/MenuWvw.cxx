/*
 * Shows a menu through the entries of a wvw::WMenu. createItem wraps a new widget entry in an Item
 * and inserts it; a click on that entry comes back to Item::activated, which passes it to the
 * item's callback if there is one.
 */
#include "lib2/ui/MenuWvw.h"

#include "lib2/wvw/WMenu.h"

namespace ui {

  MenuWvw::Item::Item(MenuWvw* menu, const char* text, Menu::ActionCallback* callback)
    : menu(menu), callback(callback),
      menuItem(new wvw::WMenuItem(menu->widget, text, true)) {
    menuItem->setInputHandler(this);
  }

  void MenuWvw::Item::setText(const char* text) { menuItem->setText(text); }

  void MenuWvw::Item::setMnemonic(int codePoint) { menuItem->setMnemonic(codePoint); }

  void MenuWvw::Item::setEnabled(bool enabled) { menuItem->setEnabled(enabled); }

  void MenuWvw::Item::setChecked(bool checked) { menuItem->setChecked(checked); }

  bool MenuWvw::Item::isChecked() { return menuItem->isChecked(); }

  bool MenuWvw::Item::activated(wvw::Widget*) {
    // Dismissed before the callback runs, so the callback starts with the menu already told to
    // close.
    menu->widget->dismiss();
    if (callback)
      callback->activated(this);
    return false;
  }

  MenuWvw::MenuWvw(wvw::WMenu* widget, Menu::ActionCallback* defaultCallback)
    : Menu(this, defaultCallback), widget(widget) {}

  MenuWvw::~MenuWvw() { clear(); }

  Menu::Item* MenuWvw::createItem(const char* text, const char*, Menu::Item* before,
                                  Menu::ActionCallback* callback, int) {
    Item* item = new Item(this, text, callback);
    // A before that is not in this menu becomes null rather than being cast.
    Item* beforeItem = contains(before) ? static_cast<Item*>(before) : nullptr;
    widget->insertItem(item->getMenuItem(), beforeItem ? beforeItem->getMenuItem() : nullptr);
    return item;
  }

  void MenuWvw::destroyItem(Menu::Item* item) {
    // Detaches the entry; the Item itself is not deleted here.
    widget->removeItem(static_cast<Item*>(item)->getMenuItem());
  }

}
