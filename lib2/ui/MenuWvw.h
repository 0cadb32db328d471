/*
 * Declares a menu that is its own item manager, so requests for new items come back to the same
 * object. Each Item adapts the menu interface to one widget entry and is also that entry's input
 * handler, which is how clicks reach it.
 */
#ifndef LIB2_UI_MENUWVW_H
#define LIB2_UI_MENUWVW_H

#include "lib2/ui/Menu.h"
#include "lib2/wvw/WInputHandler.h"
#include "lib2/wvw/WMenuItem.h"

#include <memory>

namespace wvw { class WMenu; }

namespace ui {

  // A menu whose items are entries of a widget menu.
  class MenuWvw : public Menu, public Menu::ItemManager {
  public:
    class Item : public Menu::Item, public wvw::WInputHandler {
    public:
      Item(MenuWvw* menu, const char* text, Menu::ActionCallback* callback);
      void setText(const char* text) override;
      void setMnemonic(int codePoint) override;
      void setEnabled(bool enabled) override;
      void setChecked(bool checked) override;
      bool isChecked() override;
      bool activated(wvw::Widget* w) override;

      wvw::WMenuItem* getMenuItem() { return menuItem.get(); }

    private:
      MenuWvw* menu;
      Menu::ActionCallback* callback;
      // Owned here; the widget menu gets a raw pointer, so destroyItem has to take the entry out
      // before the Item is deleted.
      std::unique_ptr<wvw::WMenuItem> menuItem;
    };

    MenuWvw(wvw::WMenu* widget, Menu::ActionCallback* defaultCallback);
    ~MenuWvw() override;

    Menu::Item* createItem(const char* text, const char* image, Menu::Item* before,
                           Menu::ActionCallback* callback, int flags) override;
    void destroyItem(Menu::Item* item) override;

    wvw::WMenu* getWidget() const { return widget; }

  private:
    wvw::WMenu* widget;  // not owned
  };

}

#endif
