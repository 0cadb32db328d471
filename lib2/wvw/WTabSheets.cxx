/*
 * Keeps two parallel vectors, tabs and sheets, where the same index means the same page. Tabs are
 * children of the strip, while a sheet is a child of this widget only while it is current. Clicks,
 * arrow buttons and Control+Tab change currentSheet or tabOffset and then run layoutTabs, which
 * limits the offset, shows or hides the arrows and marks the selected tab. The offset is zero or
 * negative after each layout.
 */
#include "lib2/wvw/WTabSheets.h"

#include "lib1/plat/Exception.h"

#include <algorithm>

namespace wvw {

  namespace {
    const unsigned XK_Tab = 0xff09;
    const int arrowStep = 25;
  }

  WTabSheets::WTabSheets() : WLayout(true), leftArrow(WArrow::Left), rightArrow(WArrow::Right) {
    // A zero height marks the arrows as unsized; insertSheet sizes them from the first tab, and
    // that height is also the height of the strip.
    leftArrow.setSize(0, 0);
    rightArrow.setSize(0, 0);
    addChild(&tabStrip);
    layoutTabs();
  }

  // Children are detached before the vectors and members that own them are destroyed, so the
  // parents keep no pointers to dead widgets.
  WTabSheets::~WTabSheets() {
    if (currentSheet >= 0) removeChild(sheets[static_cast<size_t>(currentSheet)].get());
    for (auto& t : tabs) tabStrip.removeChild(t.get());
    tabs.clear();
    sheets.clear();
    if (arrowsShown) {
      removeChild(&leftArrow);
      removeChild(&rightArrow);
    }
    removeChild(&tabStrip);
  }

  int WTabSheets::tabsWidthBefore(size_t index) const {
    int x = 0;
    for (size_t i = 0; i < index; i++) x += tabs[i]->width();
    return x;
  }

  WSheet* WTabSheets::getSheet(int index) {
    PLAT_ASSERT(index >= 0);
    PLAT_ASSERT(index < (int)sheets.size());
    return sheets[static_cast<size_t>(index)].get();
  }

  WTab* WTabSheets::getTab(int index) {
    PLAT_ASSERT(index >= 0);
    PLAT_ASSERT(index < (int)tabs.size());
    return tabs[static_cast<size_t>(index)].get();
  }

  // Takes ownership of the new tab and sheet through the vectors. An index that is negative or not
  // below the count appends; otherwise the later pages shift up by one. The new page is not made
  // current.
  int WTabSheets::insertSheet(const char* title, Widget* content, int index) {
    WTab* tab = new WTab(title);
    rfb::Point p = tab->getPreferredSize();
    tab->setSize(p.x + 6, p.y + 4);
    if (leftArrow.height() == 0) {
      leftArrow.setSize(static_cast<int>(p.y * 0.85), p.y);
      rightArrow.setSize(static_cast<int>(p.y * 0.85), p.y);
    }
    WSheet* sheet = new WSheet(content);
    if (index < 0 || index >= static_cast<int>(sheets.size())) {
      index = static_cast<int>(sheets.size());
      tabStrip.insertChild(tab, rfb::Point(tabsWidthBefore(tabs.size()), 0));
      sheets.emplace_back(sheet);
      tabs.emplace_back(tab);
    } else {
      tabStrip.insertChild(tab, rfb::Point(0, 0));
      sheets.emplace(sheets.begin() + index, sheet);
      tabs.emplace(tabs.begin() + index, tab);
      // The new tab pushes the later ones right, so positions are recomputed from the summed
      // widths.
      for (size_t i = 0; i < tabs.size(); i++)
        tabStrip.moveChild(tabs[i].get(), rfb::Point(tabsWidthBefore(i), 0));
      // Keeps the same page current: with page 2 current, an insertion at 1 makes it page 3.
      if (currentSheet >= index) currentSheet++;
    }
    // Set here because layoutTabs returns before its own update of tabRect when no sheet is
    // current.
    sheet->tabRect = tabStrip.getChildRect(tab);
    layoutTabs();
    return index;
  }

  void WTabSheets::removeSheet(int index) {
    PLAT_ASSERT(index >= 0);
    PLAT_ASSERT(index < (int)sheets.size());
    size_t i = static_cast<size_t>(index);
    // Removing the current page leaves none current, without asking the callbacks; removing an
    // earlier one moves currentSheet down by one.
    if (index == currentSheet) {
      removeChild(sheets[i].get());
      currentSheet = -1;
    }
    tabStrip.removeChild(tabs[i].get());
    sheets.erase(sheets.begin() + index);
    tabs.erase(tabs.begin() + index);
    if (currentSheet > index) currentSheet--;
    layoutTabs();
    invalidate();
  }

  void WTabSheets::setCurrentSheet(int index) {
    PLAT_ASSERT(index < (int)sheets.size());
    // The first refusal ends the call before anything has changed.
    for (Callback* c : callbacks)
      if (!c->allowSheetChange(currentSheet, index)) return;
    if (currentSheet >= 0) removeChild(sheets[static_cast<size_t>(currentSheet)].get());
    if (index >= 0) {
      int bh = leftArrow.height();
      WTab* tab = tabs[static_cast<size_t>(index)].get();
      insertChild(sheets[static_cast<size_t>(index)].get(), rfb::Point(0, bh - 1));
      // Comes before layoutTabs marks the tab selected, since canTakeFocus is false for a selected
      // tab.
      tab->takeFocus();
      // Edges are converted to this widget's coordinates; s is the right edge of the visible
      // strip.
      rfb::Rect r = tabStrip.getChildRect(tab);
      int l = r.tl.x + tabOffset, right = r.br.x + tabOffset;
      int s = tabStrip.width() + tabOffset;
      // A tab cut off on the left is brought to x 10, but its right edge is not pushed past s: l =
      // -30, right = 50, s = 200 adds 40. On the other side, l = 180 and right = 260 add -70, so
      // the tab ends at 190. layoutTabs then limits the result.
      if (l < 0) tabOffset += std::min(10 - l, s - right);
      else if (right > s) tabOffset += std::max(s - right - 10, -l);
    }
    currentSheet = index;
    layoutTabs();
    invalidate();
  }

  void WTabSheets::layoutTabs() {
    int w = width(), h = height();
    int bw = leftArrow.width(), bh = leftArrow.height();
    int preferred = tabStrip.getPreferredSize().x;
    if (w < preferred && !arrowsShown) {
      addChild(&leftArrow);
      addChild(&rightArrow);
      arrowsShown = true;
    } else if (w >= preferred && arrowsShown) {
      removeChild(&leftArrow);
      removeChild(&rightArrow);
      arrowsShown = false;
    }
    int x1 = arrowsShown ? w - 2 * bw : w;
    // The furthest scroll to the left: width 300, arrows 17 wide and a preferred strip width of
    // 400 give x1 = 266 and lowest = -134.
    int lowest = std::min(0, x1 - preferred);
    rightArrow.setEnabled(lowest < tabOffset);
    tabOffset = std::max(tabOffset, lowest);
    leftArrow.setEnabled(tabOffset < 0);
    tabOffset = std::min(tabOffset, 0);
    // The strip starts at the offset but ends at x1, so its width grows as it scrolls.
    setChildRect(&tabStrip, rfb::Rect(tabOffset, 0, x1, bh));
    for (auto& s : sheets) s->tabOffset = tabOffset;
    if (arrowsShown) {
      moveChild(&leftArrow, rfb::Point(w - 2 * bw, 2));
      moveChild(&rightArrow, rfb::Point(w - bw, 2));
    }
    if (currentSheet < 0) return;
    sheets[static_cast<size_t>(currentSheet)]->setSize(w, h - bh);
    for (size_t i = 0; i < tabs.size(); i++) {
      tabs[i]->place(&tabStrip, tabsWidthBefore(i), static_cast<int>(i) == currentSheet);
      sheets[i]->tabRect = tabStrip.getChildRect(tabs[i].get());
    }
  }

  void WTabSheets::setTabText(int index, const char* text) {
    WTab* tab = getTab(index);
    tab->getLabel()->setText(text);
    rfb::Point p = tab->getPreferredSize();
    // Passing through an empty size makes the next call a real change of size even if the new text
    // measures the same as the old.
    tab->setSize(0, 0);
    tab->setSize(p.x + 6, p.y + 4);
  }

  // Reaches the sheets present now; insertSheet does not apply it to later ones.
  void WTabSheets::setMargin(int pixels) {
    for (auto& s : sheets) s->margin = pixels;
  }

  rfb::Point WTabSheets::getContentPosition() {
    if (currentSheet < 0) return rfb::Point();
    WSheet* s = sheets[static_cast<size_t>(currentSheet)].get();
    return getChildPosition(s) + s->getChildPosition(s->getContent());
  }

  // An unknown callback is ignored. Not to be called from allowSheetChange, because
  // setCurrentSheet is then iterating over the same vector.
  void WTabSheets::removeCallback(Callback* callback) {
    auto i = std::find(callbacks.begin(), callbacks.end(), callback);
    if (i != callbacks.end()) callbacks.erase(i);
  }

  bool WTabSheets::activated(Widget* w) {
    if (w == &leftArrow || w == &rightArrow) {
      // The step may overshoot either end, which layoutTabs corrects.
      tabOffset += w == &leftArrow ? arrowStep : -arrowStep;
      tabStrip.invalidate();
      layoutTabs();
      invalidate();
      return true;
    }
    for (size_t i = 0; i < tabs.size(); i++) {
      if (tabs[i].get() == w) {
        setCurrentSheet(static_cast<int>(i));
        return true;
      }
    }
    return false;
  }

  bool WTabSheets::resized(Widget* w) {
    if (w == this) layoutTabs();
    return true;
  }

  bool WTabSheets::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (down && keysym == XK_Tab && isControlDown()) {
      int n = static_cast<int>(sheets.size());
      if (n == 0) return true;
      int next;
      // Adding n - 1 steps back without a negative remainder: from page 0 of 3, (0 + 2) % 3 = 2.
      if (isShiftDown()) next = currentSheet < 0 ? n - 1 : (currentSheet + n - 1) % n;
      else next = currentSheet < 0 ? 0 : (currentSheet + 1) % n;
      setCurrentSheet(next);
      return true;
    }
    return WLayout::keyEvent(keysym, down, w);
  }

  // Takes the largest width and height over all sheets, so the result does not depend on which one
  // is current.
  rfb::Point WTabSheets::getPreferredSize() {
    rfb::Point p;
    for (auto& s : sheets) {
      rfb::Point q = s->getPreferredSize();
      p = rfb::Point(std::max(p.x, q.x), std::max(p.y, q.y));
    }
    return p + rfb::Point(0, tabStrip.height());
  }

}
