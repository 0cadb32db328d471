/*
 * Repeats one list of items in several target menus. The proxy is its own item manager: adding an
 * item creates a mirror in each target, and removing it removes the mirrors first. Changes to an
 * item go on to its mirrors, while an activated mirror calls back its item, which reports itself
 * to the real callback. Each item finds its mirrors by target menu.
 */
#include "lib2/ui/MenuProxy.h"

namespace ui {

  MenuProxy::Item::Item(MenuProxy* proxy, const char* text, const char* image,
                        Menu::ActionCallback* callback, int flags)
    : proxy(proxy), text(plat::strDup(text)), image(plat::strDup(image)),
      callback(callback), flags(flags) {}

  template <typename F> void MenuProxy::Item::eachMirror(F f) {
    for (auto& m : mirrors)
      f(m.second);
  }

  Menu::Item* MenuProxy::Item::mirrorIn(Menu* target) const {
    auto m = mirrors.find(target);
    return m == mirrors.end() ? nullptr : m->second;
  }

  void MenuProxy::Item::setText(const char* t) {
    if (Menu::differ(t, text.get()))
      text = plat::strDup(t);
    // Mirrors are told even when the stored copy already matches.
    eachMirror([&](Menu::Item* m) { m->setText(t); });
  }

  void MenuProxy::Item::setImage(const char* i) {
    if (Menu::differ(i, image.get()))
      image = plat::strDup(i);
    eachMirror([&](Menu::Item* m) { m->setImage(i); });
  }

  void MenuProxy::Item::setMnemonic(int codePoint) {
    mnemonic = codePoint;
    eachMirror([&](Menu::Item* m) { m->setMnemonic(codePoint); });
  }

  void MenuProxy::Item::setEnabled(bool on) {
    enabled = on;
    eachMirror([&](Menu::Item* m) { m->setEnabled(on); });
  }

  void MenuProxy::Item::setChecked(bool on) {
    checked = on;
    eachMirror([&](Menu::Item* m) { m->setChecked(on); });
  }

  // The mirror that was activated is ignored, so the callback sees the proxy's item whichever
  // target it came from.
  void MenuProxy::Item::activated(Menu::Item*) {
    if (callback)
      callback->activated(this);
  }

  // Menu just stores the manager pointer here; it calls back later, from addItem and removeItem.
  MenuProxy::MenuProxy(Menu::ActionCallback* defaultCallback)
    : Menu(this, defaultCallback) {}

  // The Menu destructor deletes no items, so they are deleted here.
  MenuProxy::~MenuProxy() { clear(); }

  void MenuProxy::mirror(Item* item, Menu* target, Menu::Item* before) {
    item->mirrors[target] = target->addItem(item->text.get(), item->image.get(), before,
                                            item, item->flags);
  }

  Menu::Item* MenuProxy::createItem(const char* text, const char* image, Menu::Item* before,
                                    Menu::ActionCallback* callback, int flags) {
    Item* item = new Item(this, text, image, callback, flags);
    Item* beforeItem = static_cast<Item*>(before);
    for (auto& t : targets) {
      // Without a before item the mirror goes in front of the target's remembered position, which
      // keeps it behind the earlier mirrors. With one, it goes in front of that item's mirror, or
      // at the end if there is none.
      Menu::Item* at = t.second;
      if (beforeItem)
        at = beforeItem->mirrorIn(t.first);
      mirror(item, t.first, at);
    }
    return item;
  }

  // Menu::removeItem calls this before deleting the item. The mirrors hold the item as their
  // callback, so they have to go first.
  void MenuProxy::destroyItem(Menu::Item* it) {
    Item* item = static_cast<Item*>(it);
    for (auto& m : item->mirrors)
      m.first->removeItem(m.second);
    item->mirrors.clear();
  }

  void MenuProxy::addTarget(Menu* target, Menu::Item* before) {
    // Adding a target again thus moves its mirrors instead of doubling them.
    removeTarget(target);
    targets[target] = before;
    for (Menu::Item* it : getItems())
      mirror(static_cast<Item*>(it), target, before);
  }

  void MenuProxy::removeTarget(Menu* target) {
    if (!targets.erase(target))
      return;
    for (Menu::Item* it : getItems()) {
      Item* item = static_cast<Item*>(it);
      auto m = item->mirrors.find(target);
      if (m == item->mirrors.end())
        continue;
      target->removeItem(m->second);
      item->mirrors.erase(m);
    }
  }

}
