/*
 * Keeps the entries of a menu or toolbar sorted by group and reports changes to whatever displays
 * them. Entries hold a pointer back to their list, so changes of text or state are announced
 * through the same entriesChanged as additions and removals. Setting an unchanged state, or an
 * equal text, announces nothing.
 */
#include "libs/vwr/MenuEntries.h"

#include <algorithm>
#include <cstring>

namespace vwr {

  MenuEntry::MenuEntry(MenuEntries* owner, int group, const char* text, const char* image,
                       Action* action, int flags)
    : group(group), text(plat::strDup(text)), image(plat::strDup(image)), action(action),
      flags(flags), owner(owner), enabled(true) {}

  void MenuEntry::setEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    owner->entriesChanged();
  }

  void MenuEntry::setText(const char* newText) {
    // Texts are compared only when both exist. If either is null, the text is replaced and
    // reported, even when both are null.
    if (text.get() && newText && strcmp(text.get(), newText) == 0) return;
    text = plat::strDup(newText);
    owner->entriesChanged();
  }

  void MenuEntry::activate() {
    // An entry without an action can be shown, but choosing it has no effect.
    if (enabled && action) action->menuAction(this);
  }

  MenuEntries::~MenuEntries() {}

  MenuEntry* MenuEntries::addItem(int group, const char* text, const char* image,
                                  MenuEntry::Action* action, int flags) {
    // Finds the first entry of a higher group. With groups 1, 2, 2, 4 a new entry of group 2 goes
    // in before the 4, behind the older entries of its group. The search needs the list sorted,
    // and inserting here keeps it so.
    auto after = std::upper_bound(list.begin(), list.end(), group,
                                  [](int g, const std::unique_ptr<MenuEntry>& e) { return g < e->group; });
    MenuEntry* entry = new MenuEntry(this, group, text, image, action, flags);
    // The list owns the entry. The pointer returned below stays good when the vector grows, since
    // only the unique_ptrs move, and it ends with removeItems or with the list.
    list.emplace(after, entry);
    entriesChanged();
    return entry;
  }

  // Matches by action pointer and destroys the entries, so pointers that addItem returned for them
  // must not be used afterwards. However many go, the change is announced once, after the list is
  // consistent again.
  void MenuEntries::removeItems(MenuEntry::Action* action) {
    size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [action](const std::unique_ptr<MenuEntry>& e) { return e->action == action; }),
               list.end());
    if (list.size() != before) entriesChanged();
  }

}
