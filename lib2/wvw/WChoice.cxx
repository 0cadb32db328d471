#include "lib2/wvw/WChoice.h"

#include <algorithm>
#include <cstring>

namespace wvw {

  namespace {
    const unsigned XK_Escape = 0xff1b, XK_Return = 0xff0d, XK_Tab = 0xff09, XK_Up = 0xff52,
                   XK_Down = 0xff54;
  }

  WChoice::WChoice(Widget* o, bool e, bool cs, int maxLength)
    : WLayout(true), owner(o), caseSensitive(cs), editable(e), field(maxLength, e),
      button(&menu) {
    int h = field.getPreferredSize().y;
    addChildRect(&field, rfb::Rect(0, 0, 0, h));
    addChildRect(&button, rfb::Rect(0, 0, 19, h));
    menu.setVisible(false);
    menu.setInputHandler(this);
  }

  WChoice::~WChoice() {
    menu.setInputHandler(nullptr);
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
    for (const auto& i : items)
      if (strcmp(textOf(i.second.get()), field.getText()) == 0) return i.first;
    return -1;
  }

  void WChoice::setSelectedId(int id) {
    auto i = items.find(id);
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

  int WChoice::selectAdjacent(bool forward) {
    if (items.empty()) return -1;
    auto match = items.find(getSelectedId());
    int id;
    if (forward) {
      auto next = match == items.end() ? items.end() : std::next(match);
      id = next == items.end() ? items.begin()->first : next->first;
    } else {
      id = match == items.end() || match == items.begin() ? items.rbegin()->first
                                                          : std::prev(match)->first;
    }
    setSelectedId(id);
    return id;
  }

  void WChoice::addItem(int id, const char* text) {
    removeItem(id);
    items[id].reset(new WMenuItem(&menu, text, false));
  }

  void WChoice::removeItem(int id) {
    auto i = items.find(id);
    if (i == items.end()) return;
    menu.removeItem(i->second.get());
    items.erase(i);
  }

  void WChoice::removeAllItems() {
    while (!items.empty()) removeItem(items.begin()->first);
  }

  void WChoice::getItemDescriptions(std::vector<std::string>& out) const {
    for (const auto& i : items) out.push_back(std::to_string(i.first) + ":" + textOf(i.second.get()));
  }

  void WChoice::setCompletion(bool on) {
    std::vector<std::string> list;
    if (on)
      for (const auto& i : items) list.push_back(textOf(i.second.get()));
    field.setCompletions(list, caseSensitive);
  }

  bool WChoice::activated(Widget* w) {
    if (w == &button) {
      if (!items.empty()) menu.popup(rfb::Point(0, height()), this);
      return true;
    }
    if (WMenuItem* item = itemOf(w)) {
      setText(textOf(item));
      selectAllText();
      menu.dismiss();
      activated(this);
      return true;
    }
    return WLayout::activated(w);
  }

  bool WChoice::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (down && w == &field && (keysym == XK_Up || keysym == XK_Down)) {
      selectAdjacent(keysym == XK_Down);
      selectAllText();
      return true;
    }
    if (down && w == &button && menu.isVisible()) {
      auto* focused = static_cast<WMenuItem*>(menu.getFocusChild());
      switch (keysym) {
      case XK_Escape: menu.dismiss(); break;
      case XK_Return: if (focused) activated(focused); break;
      case XK_Tab:
        if (isShiftDown()) menu.focusPrevious();
        else menu.focusNext();
        break;
      case XK_Up: menu.focusPrevious(); break;
      case XK_Down: menu.focusNext(); break;
      }
      return true;
    }
    return WLayout::keyEvent(keysym, down, w);
  }

  bool WChoice::resized(Widget* w) {
    if (w != this) return WLayout::resized(w);
    int b = button.width();
    setChildRect(&field, rfb::Rect(0, 0, width() - b + 4, height()));
    moveChild(&button, rfb::Point(width() - b, 0));
    menu.setMinimumWidth(width() - 7);
    return true;
  }

  void WChoice::setEnabled(bool e) {
    field.setEnabled(e);
    button.setEnabled(e);
    WLayout::setEnabled(e);
  }

  rfb::Point WChoice::getPreferredSize() {
    int widest = 0;
    for (const auto& i : items) widest = std::max(widest, i.second->getPreferredSize().x);
    return rfb::Point((items.empty() ? 0 : widest + 8) + button.width(), button.height());
  }

}
