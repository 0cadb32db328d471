#ifndef LIB2_UI_MENUGROUPER_H
#define LIB2_UI_MENUGROUPER_H

#include "lib2/ui/Menu.h"

#include <vector>

namespace ui {

  // Keeps a menu's items in numbered groups, shown in ascending number with
  // one separator between non-empty groups, whatever order they are filled
  // in. Items of a grouped menu are removed through the grouper.
  class MenuGrouper {
  public:
    explicit MenuGrouper(Menu* menu) : menu(menu) {}
    virtual ~MenuGrouper() {}

    // Appends to the end of group n.
    Menu::Item* addItem(int group, const char* text, const char* image,
                        Menu::ActionCallback* callback, int flags);
    void removeItem(Menu::Item*& item);

    Menu* getMenu() const { return menu; }

  private:
    int nextGroup(int n) const;
    int firstGroup() const;
    // The position of an element in the menu, or -1.
    int indexOf(const Menu::Item* item) const;
    void removeFromMenu(Menu::Item* item);

    Menu* menu;  // not owned
    // Per group: null when empty, else its first element (its leading
    // separator for every group but the first non-empty one).
    std::vector<Menu::Item*> groups;
  };

}

#endif
