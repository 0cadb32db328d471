#ifndef LIB2_UI_MENUPROXY_H
#define LIB2_UI_MENUPROXY_H

#include "lib1/plat/String.h"
#include "lib2/ui/Menu.h"

#include <map>

namespace ui {

  // A menu whose items are mirrored into any number of target menus, each
  // at its own insertion point. A target is removed or destroyed before the
  // proxy, since its mirrors call back into the proxy's items.
  class MenuProxy : public Menu, public Menu::ItemManager {
  public:
    class Item : public Menu::Item, public Menu::ActionCallback {
    public:
      Item(MenuProxy* proxy, const char* text, const char* image,
           Menu::ActionCallback* callback, int flags);
      void setText(const char* text) override;
      void setMnemonic(int codePoint) override;
      void setImage(const char* image) override;
      void setEnabled(bool enabled) override;
      void setChecked(bool checked) override;
      bool isChecked() override { return checked; }
      void activated(Menu::Item* mirror) override;

      const char* getText() const { return text.get(); }
      const char* getImage() const { return image.get(); }
      bool isEnabled() const { return enabled; }
      Menu::Item* mirrorIn(Menu* target) const;

    private:
      friend class MenuProxy;
      template <typename F> void eachMirror(F f);
      MenuProxy* proxy;
      plat::String text;
      plat::String image;
      Menu::ActionCallback* callback;
      int flags;
      int mnemonic = 0;
      bool enabled = true;
      bool checked = false;
      std::map<Menu*, Menu::Item*> mirrors;  // owned by their targets
    };

    explicit MenuProxy(Menu::ActionCallback* defaultCallback);
    ~MenuProxy() override;

    // before: an item of target before which mirrors go, or null for the end.
    void addTarget(Menu* target, Menu::Item* before);
    void removeTarget(Menu* target);

    Menu::Item* createItem(const char* text, const char* image, Menu::Item* before,
                           Menu::ActionCallback* callback, int flags) override;
    void destroyItem(Menu::Item* item) override;

  private:
    void mirror(Item* item, Menu* target, Menu::Item* before);
    std::map<Menu*, Menu::Item*> targets;
  };

}

#endif
