/*
 * Keeps the ordered list of items and tells the item manager about changes to it. addItem has the
 * manager make the item and then places it; removeItem takes it out, lets the manager undo its
 * part and deletes it. Each ends with itemsChanged, when the list is already up to date.
 */
#include "lib2/ui/Menu.h"

#include <algorithm>
#include <cstring>

namespace ui {

  Menu::Menu(ItemManager* manager, ActionCallback* defaultCallback)
    : manager(manager), defaultCallback(defaultCallback) {}

  Menu::~Menu() {}

  bool Menu::differ(const char* a, const char* b) {
    if (!a || !b)
      return a != b;
    return strcmp(a, b) != 0;
  }

  bool Menu::contains(const Item* item) const {
    return item && std::find(items.begin(), items.end(), item) != items.end();
  }

  Menu::Item* Menu::addItem(const char* text, const char* image, Item* before,
                            ActionCallback* callback, int flags) {
    Item* item = manager->createItem(text, image, before,
                                     callback ? callback : defaultCallback, flags);
    auto at = std::find(items.begin(), items.end(), before);
    items.insert(before ? at : items.end(), item);
    manager->itemsChanged();
    return item;
  }

  void Menu::removeItem(Item*& item) {
    auto at = std::find(items.begin(), items.end(), item);
    if (!item || at == items.end())
      return;
    items.erase(at);
    // The manager still gets a live item here, though one no longer in the list; deletion has to
    // come after.
    manager->destroyItem(item);
    delete item;
    item = nullptr;
    manager->itemsChanged();
  }

  void Menu::removeAllItems() {
    while (!items.empty()) {
      // A copy, because removeItem clears the pointer it is given after erasing the list slot.
      Item* first = items.front();
      removeItem(first);
    }
  }

  void Menu::clear() {
    std::vector<Item*> gone;
    gone.swap(items);
    for (Item* item : gone)
      delete item;
  }

}
