/*
 * A menu that lives in memory only, so tests can check menu logic as plain text. TextMenu is both
 * the menu and its own item manager: adding an item leads to createItem, and the item then stores
 * whatever it is told. Tests compare read, reach single items with at, and see in Chosen which
 * items were activated.
 */
#ifndef TESTS_LIB2_UI_MENUFIXTURE_H
#define TESTS_LIB2_UI_MENUFIXTURE_H

#include "lib2/ui/Menu.h"

#include <string>
#include <vector>

namespace uitest {

  // A menu whose items only remember their text: "-" for a separator.
  class TextMenu : public ui::Menu, public ui::Menu::ItemManager {
  public:
    struct Item : ui::Menu::Item {
      std::string text;
      bool enabled = true, checked = false;
      ui::Menu::ActionCallback* callback = nullptr;
      void setText(const char* t) override { text = t ? t : "-"; }
      void setEnabled(bool on) override { enabled = on; }
      void setChecked(bool on) override { checked = on; }
      bool isChecked() override { return checked; }
    };
    TextMenu() : ui::Menu(this, nullptr) {}
    // The item manager base is destroyed before the Menu base, so the items must go here, while
    // the manager still exists.
    ~TextMenu() override { clear(); }
    ui::Menu::Item* createItem(const char* text, const char*, ui::Menu::Item*,
                               ui::Menu::ActionCallback* callback, int) override {
      Item* item = new Item;
      item->setText(text);
      item->callback = callback;
      return item;
    }
    void itemsChanged() override { changes++; }
    // The texts joined by spaces.
    std::string read() const {
      std::string s;
      for (ui::Menu::Item* i : getItems())
        s += (s.empty() ? "" : " ") + static_cast<Item*>(i)->text;
      return s;
    }
    Item* at(size_t i) const { return static_cast<Item*>(getItems().at(i)); }
    int changes = 0;
  };

  struct Chosen : ui::Menu::ActionCallback {
    std::vector<ui::Menu::Item*> items;
    void activated(ui::Menu::Item* item) override { items.push_back(item); }
  };

}

#endif
