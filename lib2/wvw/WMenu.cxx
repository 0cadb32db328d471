/*
 * Keeps an ordered list of items and places them in columns inside a one pixel border. Inserting
 * or removing an item updates the list, the child widgets and the item's menu pointer together,
 * then ends in relayout, as do the setters. There the visible items are measured and layoutPass is
 * repeated with smaller limits while the menu is too high. Keys choose items by their mnemonics,
 * and a focused item borrows the highlight style that styleChanged derives here.
 */
#include "lib2/wvw/WMenu.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/WMenuItem.h"

#include <algorithm>
#include <climits>
#include <set>

namespace wvw {

  namespace {

    // Only ASCII capitals fold: other keysyms compare as they are.
    unsigned foldCase(unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

  }

  WMenu::WMenu() : WFrame(false) { setVisible(false); }

  // An item already in the menu is moved, not doubled. The old entry goes before the search for
  // before, so an unknown before, or the item itself, puts it at the end.
  void WMenu::insertItem(WMenuItem* item, WMenuItem* before) {
    auto old = std::find(items.begin(), items.end(), item);
    if (old != items.end()) {
      items.erase(old);
      removeChild(item);
    }
    auto at = before ? std::find(items.begin(), items.end(), before) : items.end();
    if (at == items.end()) before = nullptr;
    items.insert(at, item);
    addChild(item, before);
    // The item must know its menu before the check column is updated, because its indent depends
    // on hasCheckColumn.
    item->setMenu(this);
    updateCheckColumn();
    relayout();
  }

  void WMenu::removeItem(WMenuItem* item) {
    auto i = std::find(items.begin(), items.end(), item);
    if (i == items.end()) return;
    items.erase(i);
    removeChild(item);
    item->setMenu(nullptr);
    relayout();
  }

  WMenuItem* WMenu::insertSeparator(WMenuItem* before) {
    WMenuItem* item = new WMenuItem(nullptr, nullptr, false);
    insertItem(item, before);
    return item;
  }

  void WMenu::setItemSpacing(int pixels) {
    itemSpacing = pixels;
    relayout();
  }

  void WMenu::setMinimumWidth(int pixels) {
    minimumWidth = pixels;
    relayout();
  }

  void WMenu::setMaximumHeight(int pixels) {
    maximumHeight = pixels;
    relayout();
  }

  // One checkable item indents the labels of the whole menu, so the labels are placed again when
  // the column appears or goes.
  void WMenu::updateCheckColumn() {
    bool any = std::any_of(items.begin(), items.end(),
                           [](WMenuItem* i) { return i->isCheckable(); });
    if (any == checkColumn) return;
    checkColumn = any;
    for (WMenuItem* i : items) i->layoutContent();
  }

  // Fills columns from top to bottom and starts a new one when the next item would pass limit.
  // With limit 100 and items 30 high, three fit and the fourth opens the next column.
  void WMenu::layoutPass(const std::vector<WMenuItem*>& shown, int itemWidth, int limit) {
    int x = 0, y = 0;
    std::set<int> columns;
    for (WMenuItem* item : shown) {
      // An earlier pass may have stretched the item to its column.
      item->setSize(itemWidth, item->getPreferredSize().y);
      int h = item->height() + itemSpacing;
      if (y + h > limit) {
        x += itemWidth;
        y = 0;
      }
      moveChild(item, rfb::Point(x, y));
      columns.insert(x);
      y += h;
    }
    // Columns narrower in total than minimumWidth are stretched to it. Neighbours compute their
    // common edge with the same division, so rounding leaves no gap: width 100 in three columns
    // gives edges 0, 33, 66 and 100.
    if (x + itemWidth < minimumWidth && !columns.empty()) {
      std::vector<int> xs(columns.begin(), columns.end());
      int c = static_cast<int>(xs.size());
      for (WMenuItem* item : shown) {
        rfb::Point p = getChildPosition(item);
        int i = static_cast<int>(std::find(xs.begin(), xs.end(), p.x) - xs.begin());
        setChildRect(item, rfb::Rect(i * minimumWidth / c, p.y, (i + 1) * minimumWidth / c,
                                     p.y + item->height()));
      }
    }
    shrinkToFit(4);
  }

  void WMenu::relayout() {
    std::vector<WMenuItem*> shown;
    for (WMenuItem* item : items) {
      if (item->isVisible()) {
        shown.push_back(item);
        continue;
      }
      // Hidden items are collapsed at the origin so that they keep no place from an earlier
      // layout.
      moveChild(item, rfb::Point(0, 0));
      item->setSize(0, 0);
    }
    int itemWidth = 0;
    for (WMenuItem* item : shown) itemWidth = std::max(itemWidth, item->getPreferredSize().x);
    for (WMenuItem* item : shown) {
      item->setSize(0, 0);
      item->setSize(itemWidth, item->getPreferredSize().y);
    }
    layoutPass(shown, itemWidth, INT_MAX);
    // An item taller than the limit cannot be fitted: stop once a pass no
    // longer lowers the menu.
    while (maximumHeight != 0 && height() > maximumHeight) {
      int before = height();
      // The next limit is half the height just reached, not maximumHeight: a menu 600 high with a
      // maximum of 250 is first laid out again with limit 300.
      layoutPass(shown, itemWidth, height() / 2);
      if (height() >= before) break;
    }
  }

  // The first enabled item with a matching mnemonic wins. Folding both sides lets a mnemonic 'O'
  // answer to the key 'o'; a mnemonic of 0 means none and is skipped.
  bool WMenu::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (down) {
      for (WMenuItem* item : items) {
        if (!item->isEnabled() || item->getMnemonic() == 0) continue;
        if (foldCase(static_cast<unsigned>(item->getMnemonic())) != foldCase(keysym)) continue;
        item->activated(item);
        return true;
      }
    }
    return WFrame::keyEvent(keysym, down, w);
  }

  bool WMenu::visibilityChanged(Widget* w) {
    if (w == this || std::find(items.begin(), items.end(), w) != items.end()) relayout();
    return WFrame::visibilityChanged(w);
  }

  bool WMenu::attached(Widget* w) {
    if (w == this) {
      styleChanged();
      relayout();
    }
    return WFrame::attached(w);
  }

  // Copies the inherited style and swaps in the selection colours. The copy is rewritten in place
  // because focused items were handed a pointer to it.
  void WMenu::styleChanged() {
    Style* inherited = getStyle();
    highlight = *inherited;
    highlight.text = inherited->selectedText;
    highlight.disabledFieldBackground = inherited->selectionBackground;
    highlight.background = inherited->selectionBackground;
    WFrame::styleChanged();
  }

  void WMenu::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    pb->fillRect(rfb::Rect(1, 1, width() - 1, height() - 1), pixel(pb, s->background));
    pb->drawRect(getRect(), pixel(pb, s->bevelDark));
    WLayout::paint(pb);
  }

}
