#ifndef LIBS_VWR_MENUENTRIES_H
#define LIBS_VWR_MENUENTRIES_H

#include "lib1/plat/String.h"

#include <memory>
#include <vector>

namespace vwr {

  class MenuEntries;

  // One entry a module put into the session's F8 menu or toolbar.
  class MenuEntry {
  public:
    class Action {
    public:
      virtual ~Action() {}
      virtual void menuAction(MenuEntry* entry) = 0;
    };

    MenuEntry(MenuEntries* owner, int group, const char* text, const char* image,
              Action* action, int flags);

    void setEnabled(bool on);
    void setText(const char* newText);
    bool isEnabled() const { return enabled; }
    // What choosing the entry does; nothing while it is disabled.
    void activate();

    const int group;
    // Translated, "&" before the mnemonic letter; a toolbar shows it as
    // the button's tooltip.
    plat::String text;
    // An embedded image's name, or null.
    const plat::String image;
    Action* const action;
    const int flags;

  private:
    MenuEntries* owner;
    bool enabled;
  };

  // The entries of a menu or toolbar, in ascending groups, each group in
  // the order its entries were added. The window that shows them overrides
  // entriesChanged and reads the list again.
  class MenuEntries {
  public:
    virtual ~MenuEntries();

    // Appends to the end of the group; the entry belongs to this object.
    MenuEntry* addItem(int group, const char* text, const char* image, MenuEntry::Action* action,
                       int flags);
    // Drops the entries of a module that goes before its session.
    void removeItems(MenuEntry::Action* action);
    const std::vector<std::unique_ptr<MenuEntry>>& entries() const { return list; }

    virtual void entriesChanged() {}

  private:
    std::vector<std::unique_ptr<MenuEntry>> list;
  };

}

#endif
