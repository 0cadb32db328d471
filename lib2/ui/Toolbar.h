#ifndef LIB2_UI_TOOLBAR_H
#define LIB2_UI_TOOLBAR_H

#include "lib2/rfb/Rect.h"
#include "lib2/ui/Menu.h"

namespace ui {

  // A menu laid out as one row of items; the toolkit makes the items.
  class Toolbar : public Menu, public Menu::ItemManager {
  public:
    class Item : public Menu::Item {
    public:
      virtual int width() { return 0; }
      virtual int height() { return 0; }
      virtual void setPosition(int /*x*/, int /*y*/) {}
      virtual void setRowHeight(int /*height*/) {}
    };

    class ItemManager {
    public:
      virtual ~ItemManager() {}
      virtual Item* createItem(const char* text, const char* image, Menu::Item* before,
                               Menu::ActionCallback* callback, int flags) = 0;
      virtual void destroyItem(Menu::Item*) {}
      virtual void itemsChanged() {}
    };

    Toolbar(ItemManager* manager, Menu::ActionCallback* defaultCallback);
    ~Toolbar() override;

    // Items side by side from x 0, each centred in the row's height.
    void layoutItems();
    // The items' widths summed and the row height.
    rfb::Point getSize();

    Menu::Item* createItem(const char* text, const char* image, Menu::Item* before,
                           Menu::ActionCallback* callback, int flags) override;
    void destroyItem(Menu::Item* item) override;
    void itemsChanged() override;

  private:
    ItemManager* toolkit;  // not owned
    int rowHeight = 0;
  };

}

#endif
