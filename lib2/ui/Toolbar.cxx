/*
 * Arranges a menu's items in one row and passes their creation and removal on to a toolkit. The
 * Menu base gets the Toolbar as its item manager. layoutItems has to run before getSize, whose
 * height is the one last computed.
 */
#include "lib2/ui/Toolbar.h"

#include <algorithm>

namespace ui {

  Toolbar::Toolbar(ItemManager* manager, Menu::ActionCallback* defaultCallback)
    : Menu(this, defaultCallback), toolkit(manager) {}

  Toolbar::~Toolbar() { clear(); }

  Menu::Item* Toolbar::createItem(const char* text, const char* image, Menu::Item* before,
                                  Menu::ActionCallback* callback, int flags) {
    return toolkit->createItem(text, image, before, callback, flags);
  }

  void Toolbar::destroyItem(Menu::Item* item) { toolkit->destroyItem(item); }

  void Toolbar::itemsChanged() {
    layoutItems();
    toolkit->itemsChanged();
  }

  void Toolbar::layoutItems() {
    rowHeight = 0;
    for (Menu::Item* it : getItems())
      rowHeight = std::max(rowHeight, static_cast<Item*>(it)->height());
    int x = 0;
    for (Menu::Item* it : getItems()) {
      Item* item = static_cast<Item*>(it);
      // Set before centring because it may change the item's own height. An item 10 high in a row
      // of 20 lands at y 5.
      item->setRowHeight(rowHeight);
      item->setPosition(x, (rowHeight - item->height()) / 2);
      x += item->width();
    }
  }

  rfb::Point Toolbar::getSize() {
    int w = 0;
    for (Menu::Item* it : getItems())
      w += static_cast<Item*>(it)->width();
    return rfb::Point(w, rowHeight);
  }

}
