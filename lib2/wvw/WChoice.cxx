/*
 * Combines a text field, an arrow button and a popup menu into one drop-down whose only record of
 * the choice is the field's text. Selecting by id writes that item's text, and asking for the id
 * searches the items for it. Keys from the field and the arrow arrive in keyEvent, which steps
 * through the items while the list is closed and hands keys to menuKey while it is open. Choosing
 * from the list, by pointer or Return, ends in activated, which sets the text, closes the list and
 * reports the choice itself as activated.
 */
#include "lib2/wvw/WChoice.h"

#include <algorithm>
#include <cstring>

namespace wvw {

  namespace {
    const unsigned XK_Escape = 0xff1b, XK_Return = 0xff0d, XK_Tab = 0xff09, XK_Up = 0xff52,
                   XK_Down = 0xff54, XK_Home = 0xff50, XK_End = 0xff57;
  }

  // Members are built in the order the class declares them, so menu exists by the time button
  // receives its address.
  WChoice::WChoice(Widget* o, bool e, bool cs, int maxLength)
    : WLayout(true), owner(o), caseSensitive(cs), editable(e), field(maxLength, e),
      button(&menu) {
    // A choice that takes no text leaves the keyboard to its arrow.
    field.editable = e;
    int h = field.getPreferredSize().y;
    addChildRect(&field, rfb::Rect(0, 0, 0, h));
    addChildRect(&button, rfb::Rect(0, 0, 19, h));
    menu.setVisible(false);
    menu.setInputHandler(this);
  }

  WChoice::~WChoice() {
    // An open list must not outlive the choice in its popup.
    if (menu.isVisible()) menu.dismiss();
    menu.setInputHandler(nullptr);
    // Frees the items while menu, which they were created with, still exists.
    items.clear();
    removeChild(&button);
    removeChild(&field);
  }

  const char* WChoice::textOf(const WMenuItem* item) {
    return const_cast<WMenuItem*>(item)->getLabel()->getText();
  }

  WMenuItem* WChoice::itemOf(Widget* w) const {
    for (const auto& i : items)
      if (i.second.get() == w) return i.second.get();
    return nullptr;
  }

  void WChoice::setText(const char* text) {
    if (strcmp(text, field.getText()) == 0) return;
    field.setText(text, false);
    valueChanged(this);
  }

  void WChoice::selectAllText() {
    if (editable) field.setSelection(0, -1);
  }

  int WChoice::getSelectedId() const {
    // Compares exact bytes whatever caseSensitive says, as that flag serves completion only.
    // Should two items share a text, the lower id is returned.
    for (const auto& i : items)
      if (strcmp(textOf(i.second.get()), field.getText()) == 0) return i.first;
    return -1;
  }

  void WChoice::setSelectedId(int id) {
    auto i = items.find(id);
    // An unknown id clears the text.
    setText(i == items.end() ? "" : textOf(i->second.get()));
  }

  void WChoice::selectTextOrId(const char* text, int id) {
    for (const auto& i : items) {
      if (strcmp(textOf(i.second.get()), text) == 0) {
        setText(text);
        return;
      }
    }
    setSelectedId(id);
  }

  // With ids 2, 5 and 9 and 5 showing, forward gives 9 and stays there when repeated, while
  // backward gives 2. When the text matches no item, forward starts at 2 and backward at 9.
  int WChoice::selectAdjacent(bool forward) {
    if (items.empty()) return -1;
    auto match = items.find(getSelectedId());
    int id;
    if (match == items.end())
      id = forward ? items.begin()->first : items.rbegin()->first;
    else if (forward)
      id = std::next(match) == items.end() ? match->first : std::next(match)->first;
    else
      id = match == items.begin() ? match->first : std::prev(match)->first;
    setSelectedId(id);
    return id;
  }

  void WChoice::addItem(int id, const char* text) {
    // An id names one item at most, so adding it again replaces the old one. The old item goes
    // before text is read, so text must not point into its label.
    removeItem(id);
    items[id].reset(new WMenuItem(&menu, text, false));
  }

  void WChoice::removeItem(int id) {
    auto i = items.find(id);
    if (i == items.end()) return;
    // Taken out of the menu before the erase deletes it, so the menu keeps no pointer to a freed
    // item.
    menu.removeItem(i->second.get());
    items.erase(i);
  }

  void WChoice::removeAllItems() {
    while (!items.empty()) removeItem(items.begin()->first);
  }

  void WChoice::getItemDescriptions(std::vector<std::string>& out) const {
    for (const auto& i : items) out.push_back(std::to_string(i.first) + ":" + textOf(i.second.get()));
  }

  // Hands over the item texts as they are now; after adding or removing items, call it again to
  // refresh the completions.
  void WChoice::setCompletion(bool on) {
    std::vector<std::string> list;
    if (on)
      for (const auto& i : items) list.push_back(textOf(i.second.get()));
    field.setCompletions(list, caseSensitive);
  }

  void WChoice::openMenu() {
    if (items.empty()) return;
    menu.popup(rfb::Point(0, height()), this);
    auto shown = items.find(getSelectedId());
    if (shown != items.end()) menu.setFocus(shown->second.get());
  }

  // The search excludes from itself, so -1 with step 1 covers the list from the top and the item
  // count with step -1 covers it from the bottom. Items that refuse focus are passed over.
  WMenuItem* WChoice::menuItemAfter(int from, int step) const {
    const std::vector<WMenuItem*>& all = menu.getItems();
    for (int i = from + step; i >= 0 && i < static_cast<int>(all.size()); i += step)
      if (all[i]->canTakeFocus()) return all[i];
    return nullptr;
  }

  void WChoice::menuKey(unsigned keysym) {
    const std::vector<WMenuItem*>& all = menu.getItems();
    int size = static_cast<int>(all.size());
    Widget* focused = menu.getFocusChild();
    // Equals size when no item has the focus. For Up that already starts the search at the last
    // item.
    int at = static_cast<int>(std::find(all.begin(), all.end(), focused) - all.begin());
    bool back = keysym == XK_Up || (keysym == XK_Tab && isShiftDown());
    WMenuItem* to = nullptr;
    switch (keysym) {
    case XK_Escape: menu.dismiss(); return;
    case XK_Return:
      if (WMenuItem* item = itemOf(focused)) activated(item);
      return;
    case XK_Up:
      if (isAltDown()) {
        menu.dismiss();
        return;
      }
      // fall through
    case XK_Down:
    case XK_Tab:
      // Nothing highlighted: Down starts at the top, Up at the bottom.
      if (at == size && !back) at = -1;
      to = menuItemAfter(at, back ? -1 : 1);
      break;
    case XK_Home: to = menuItemAfter(-1, 1); break;
    case XK_End: to = menuItemAfter(size, -1); break;
    }
    // Past either end there is no target, and the highlight stays where it was.
    if (to) menu.setFocus(to);
  }

  bool WChoice::activated(Widget* w) {
    if (w == &button) {
      openMenu();
      return true;
    }
    if (WMenuItem* item = itemOf(w)) {
      setText(textOf(item));
      selectAllText();
      menu.dismiss();
      // Passes this, which is neither the button nor an item, so the nested call falls through to
      // WLayout and reports the finished choice once the list is closed.
      activated(this);
      return true;
    }
    return WLayout::activated(w);
  }

  // A press on the text of a choice that takes none gives the keyboard to
  // the arrow, as one on an editable text gives it to the text.
  bool WChoice::buttonDown(int b, Widget* w) {
    if (w == &field && b == 0 && !editable) button.takeFocus();
    return WLayout::buttonDown(b, w);
  }

  // The open list keeps every key from the field and the arrow; it stops
  // at its ends, as the toolkit's other lists do.
  bool WChoice::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (w != &field && w != &button) return WLayout::keyEvent(keysym, down, w);
    if (menu.isVisible()) {
      // Releases are swallowed too, but only presses act.
      if (down) menuKey(keysym);
      return true;
    }
    if (!down) return WLayout::keyEvent(keysym, down, w);
    if (keysym == XK_Up || keysym == XK_Down) {
      if (!isAltDown()) {
        selectAdjacent(keysym == XK_Down);
        selectAllText();
      } else if (keysym == XK_Down) {
        openMenu();
      }
      return true;
    }
    // An editable field keeps Home and End for itself; here they jump to the lowest and highest
    // id.
    if (!editable && !items.empty() && (keysym == XK_Home || keysym == XK_End)) {
      setSelectedId(keysym == XK_Home ? items.begin()->first : items.rbegin()->first);
      return true;
    }
    return WLayout::keyEvent(keysym, down, w);
  }

  bool WChoice::resized(Widget* w) {
    if (w != this) return WLayout::resized(w);
    int b = button.width();
    // The field reaches 4 pixels under the button: at width 100 with a 19-pixel button it ends at
    // 85 while the button starts at 81.
    setChildRect(&field, rfb::Rect(0, 0, width() - b + 4, height()));
    moveChild(&button, rfb::Point(width() - b, 0));
    menu.setMinimumWidth(width() - 7);
    return true;
  }

  void WChoice::setEnabled(bool e) {
    // Both parts are switched along with the container, so neither goes on taking input alone.
    field.setEnabled(e);
    button.setEnabled(e);
    WLayout::setEnabled(e);
  }

  rfb::Point WChoice::getPreferredSize() {
    int widest = 0;
    for (const auto& i : items) widest = std::max(widest, i.second->getPreferredSize().x);
    // A widest item of 60 and a 19-pixel button ask for 60 + 8 + 19 = 87. Without items the
    // button's width is all that is asked for.
    return rfb::Point((items.empty() ? 0 : widest + 8) + button.width(), button.height());
  }

}
