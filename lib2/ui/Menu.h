#ifndef LIB2_UI_MENU_H
#define LIB2_UI_MENU_H

#include <memory>
#include <vector>

namespace ui {

  // A toolkit-independent list of items. The toolkit part of each item is
  // made by the item manager; the menu owns the items.
  class Menu {
  public:
    class Item {
    public:
      virtual void setText(const char*) {}
      virtual void setMnemonic(int /*codePoint*/) {}
      virtual void setImage(const char*) {}
      virtual void setEnabled(bool) {}
      virtual void setChecked(bool) {}
      virtual bool isChecked() { return false; }
      virtual bool reservedQuery() { return false; }
      virtual ~Item() {}
    };

    class ActionCallback {
    public:
      virtual ~ActionCallback() {}
      virtual void activated(Item* item) = 0;
    };

    class ItemManager {
    public:
      virtual ~ItemManager() {}
      // A null text asks for a separator.
      virtual Item* createItem(const char* text, const char* image, Item* before,
                               ActionCallback* callback, int flags) = 0;
      virtual void destroyItem(Item*) {}
      virtual void itemsChanged() {}
    };

    Menu(ItemManager* manager, ActionCallback* defaultCallback);
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // before null or not in this menu: at the end.
    Item* addItem(const char* text, const char* image, Item* before,
                  ActionCallback* callback, int flags);
    // Deletes the item and clears the caller's pointer; a null pointer or
    // another menu's item is left alone.
    void removeItem(Item*& item);
    void removeAllItems();
    // Deletes every item without telling the item manager.
    void clear();

    const std::vector<Item*>& getItems() const { return items; }
    // Texts and image names differ when only one is null, or by bytes.
    static bool differ(const char* a, const char* b);
    bool contains(const Item* item) const;
    ActionCallback* getDefaultCallback() const { return defaultCallback; }

  protected:
    void setManager(ItemManager* m) { manager = m; }

  private:
    ItemManager* manager;
    ActionCallback* defaultCallback;
    std::vector<Item*> items;  // owned
  };

}

#endif
