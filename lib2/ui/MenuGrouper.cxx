/*
 * Maps numbered groups onto one flat menu by remembering the first element of each non-empty
 * group. A group runs from that element up to the next group's first element, or to the end of the
 * menu. Adding and removing both keep the rule that the first non-empty group starts with an item
 * and later ones with a separator, so a change to one group can alter the head of the next.
 */
#include "lib2/ui/MenuGrouper.h"

#include <algorithm>

namespace ui {

  int MenuGrouper::nextGroup(int n) const {
    for (size_t g = n + 1; g < groups.size(); g++)
      if (groups[g])
        return static_cast<int>(g);
    return -1;
  }

  int MenuGrouper::firstGroup() const { return nextGroup(-1); }

  int MenuGrouper::indexOf(const Menu::Item* item) const {
    const std::vector<Menu::Item*>& items = menu->getItems();
    auto at = std::find(items.begin(), items.end(), item);
    return at == items.end() ? -1 : static_cast<int>(at - items.begin());
  }

  // Takes the pointer by value, so that the clearing done by Menu::removeItem touches this copy
  // alone.
  void MenuGrouper::removeFromMenu(Menu::Item* item) { menu->removeItem(item); }

  Menu::Item* MenuGrouper::addItem(int n, const char* text, const char* image,
                                   Menu::ActionCallback* callback, int flags) {
    if (n < 0)
      n = 0;
    if (groups.size() < static_cast<size_t>(n) + 1)
      groups.resize(n + 1, nullptr);
    int next = nextGroup(n);
    Menu::Item* at = next >= 0 ? groups[next] : nullptr;
    if (!groups[n]) {
      bool earlier = false;
      for (int g = 0; g < n; g++)
        earlier = earlier || groups[g];
      if (earlier) {
        // With B in group 0 and A in group 2 the menu is B S A; adding C to group 1 puts a
        // separator T and then C before S, giving B T C S A.
        groups[n] = menu->addItem(nullptr, nullptr, at, nullptr, 0);
      } else if (next >= 0) {
        // The next group stops being the first: it gains a leading separator.
        Menu::Item* separator = menu->addItem(nullptr, nullptr, at, nullptr, 0);
        groups[next] = separator;
        at = separator;
      }
    }
    Menu::Item* item = menu->addItem(text, image, at, callback, flags);
    // Still null only for a new first group, whose head is the item itself.
    if (!groups[n])
      groups[n] = item;
    return item;
  }

  void MenuGrouper::removeItem(Menu::Item*& item) {
    int index = indexOf(item);
    if (!item || index < 0)
      return;
    const std::vector<Menu::Item*>& items = menu->getItems();
    int group = -1, start = 0, count = 0;
    for (int g = firstGroup(); g >= 0; g = nextGroup(g)) {
      int from = indexOf(groups[g]);
      int next = nextGroup(g);
      int to = next >= 0 ? indexOf(groups[next]) : static_cast<int>(items.size());
      if (index >= from && index < to) {
        group = g;
        start = from;
        count = to - from;
        break;
      }
    }
    // An element that stands before the first group belongs to none and is left alone.
    if (group < 0)
      return;
    if (group == firstGroup()) {
      if (groups[group] == item) {
        if (count > 1) {
          groups[group] = items[start + 1];
        } else {
          groups[group] = nullptr;
          int next = nextGroup(group);
          if (next >= 0) {
            Menu::Item* separator = groups[next];
            // The next group becomes the first, so its item takes over as head before the
            // separator goes: removing B from B S A leaves A.
            groups[next] = items[indexOf(separator) + 1];
            removeFromMenu(separator);
          }
        }
      }
    } else if (count == 2) {
      Menu::Item* separator = groups[group];
      groups[group] = nullptr;
      removeFromMenu(separator);
    }
    menu->removeItem(item);
  }

}
