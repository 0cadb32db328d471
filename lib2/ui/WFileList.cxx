/*
 * Shows files and directories in columns and lets the user select and open them by mouse or
 * keyboard. load fills entries from an ItemGetter and sorts them, layoutItems gives each a
 * rectangle, and itemAt and paint work from those rectangles. The selection lives in the entries'
 * own flags, while anchor points at the entry a shift-click extends from. Changes are reported to
 * the owner through selectionChanged, and a double click or Return through itemActivated. Item
 * pointers hold only until the next load.
 */
#include "lib2/ui/WFileList.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/qnutil/Font.h"
#include "lib2/rfb/PixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>
#include <cstring>

namespace {
  plat::LogWriter vlog("WFileList");

  const unsigned XK_Return = 0xff0d, XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53,
                 XK_Down = 0xff54, XK_Home = 0xff50, XK_End = 0xff57;
  const int clickMs = 500, typeAheadMs = 1000;
}

plat::String WFileList::Item::label() const {
  std::string s(name.get() ? name.get() : "");
  if (directory) s += "/";
  return plat::String(s.c_str());
}

bool WFileList::Item::precedes(const Item& other) const {
  // Puts ".." first; testing other first keeps ".." from preceding itself, as sorting requires.
  // Other names compare by byte, so "B" comes before "a".
  if (strcmp(other.name, "..") == 0) return false;
  if (strcmp(name, "..") == 0) return true;
  return strcmp(name, other.name) < 0;
}

WFileList::WFileList(Callback* owner)
  : WButton(true), owner(owner), clickTimer(this), typeAheadTimer(this) {}

WFileList::~WFileList() {
  clickTimer.stop();
  typeAheadTimer.stop();
}

void WFileList::load(ItemGetter* getter) {
  if (getter) getter->beginListing();
  entries.clear();
  // It pointed into the entries just cleared.
  anchor = nullptr;
  if (!getter) return;
  for (;;) {
    Item item;
    try {
      if (!getter->nextItem(&item.name, &item.directory)) break;
    } catch (plat::Exception& e) {
      vlog.info("%s", e.str());
      // Skips just the failed entry, so nextItem must move on even when it throws, or this loop
      // would not end.
      continue;
    }
    entries.push_back(std::move(item));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Item& a, const Item& b) { return a.precedes(b); });
  layoutItems();
}

void WFileList::layoutItems() {
  qnutil::Font* f = getStyle()->font;
  int h = f->height, H = height();
  int x = 4, y = 4, w = 0;
  size_t columnStart = 0;
  // A column's width is known only after its widest label is measured, so the right and bottom
  // edges are filled in when the column ends.
  auto close = [&](size_t end) {
    for (size_t i = columnStart; i < end; i++) {
      entries[i].x1 = entries[i].x0 + w;
      entries[i].y1 = entries[i].y0 + h;
    }
  };
  for (size_t i = 0; i < entries.size(); i++) {
    // With font height 16 and H 48, rows start at 4 and 24; the next, at 44, would end at 60, past
    // 44, and opens a new column. The test for y 4 keeps at least one entry in a column however
    // low the list is.
    if (y != 4 && y + h > H - 4) {
      close(i);
      x += w + 4;
      y = 4;
      w = 0;
      columnStart = i;
    }
    entries[i].x0 = x;
    entries[i].y0 = y;
    y += h + 4;
    w = std::max(w, f->textWidth(entries[i].label()));
  }
  close(entries.size());
  x += w + 4;
  setSize(std::max(x, minWidth), H);
  invalidate();
}

void WFileList::report(Item* item) {
  if (owner) owner->selectionChanged(this, item);
}

// Neither reports nor repaints; callers do both. Null clears the selection but leaves the anchor.
void WFileList::selectOnly(Item* item) {
  for (Item& e : entries) e.selected = &e == item;
  if (item) anchor = item;
}

WFileList::Item* WFileList::selectByName(const char* text, bool prefix) {
  Item* match = nullptr;
  size_t n = strlen(text);
  for (Item& e : entries) {
    if (prefix ? strncmp(e.name, text, n) == 0 : strcmp(e.name, text) == 0) {
      match = &e;
      break;
    }
  }
  // Without a match this deselects everything, and null is reported.
  selectOnly(match);
  invalidate();
  report(match);
  return match;
}

WFileList::Item* WFileList::step(int delta) {
  Item* q = firstSelected();
  if (!q) return nullptr;
  // The pointer difference is the index. From index 0 a step of -1 gives -1, so the selection
  // stays as it was.
  ptrdiff_t i = q - entries.data() + delta;
  if (i < 0 || i >= static_cast<ptrdiff_t>(entries.size())) return nullptr;
  q->selected = false;
  entries[i].selected = true;
  anchor = &entries[i];
  report(anchor);
  invalidate();
  return anchor;
}

void WFileList::selectPrevious() { step(-1); }
void WFileList::selectNext() { step(1); }

void WFileList::selectRange(Item* a, Item* b) {
  if (!a || !b) return;
  // Both point into the same vector, so pointer order is list order. The anchor is not moved, and
  // a later shift-click extends from the same entry.
  if (b < a) std::swap(a, b);
  for (Item& e : entries) e.selected = &e >= a && &e <= b;
  report(a);
  invalidate();
}

void WFileList::clearSelection() {
  for (Item& e : entries) e.selected = false;
  anchor = nullptr;
  invalidate();
  report(nullptr);
}

plat::String WFileList::selectedNames() const {
  std::string s;
  bool any = false;
  for (const Item& e : entries) {
    if (!e.selected) continue;
    if (any) s += ";";
    s += e.name.get();
    any = true;
  }
  return any ? plat::String(s.c_str()) : plat::String();
}

WFileList::Item* WFileList::firstSelected() {
  for (Item& e : entries)
    if (e.selected) return &e;
  return nullptr;
}

WFileList::Item* WFileList::itemAt(const rfb::Point& p) {
  // Right and bottom edges are excluded, and the gaps between entries hit nothing.
  for (Item& e : entries)
    if (e.x0 <= p.x && p.x < e.x1 && e.y0 <= p.y && p.y < e.y1) return &e;
  return nullptr;
}

void WFileList::setMinWidth(int w) {
  if (w == minWidth) return;
  minWidth = w;
  layoutItems();
}

void WFileList::setHeight(int h, bool wholeRows) {
  if (wholeRows) {
    int row = getStyle()->font->height + 4;
    // Font height 16 makes a row 20: h 100 becomes 4 + 4 * 20 = 84, which holds exactly four rows.
    h = 4 + std::max(0, (h - 4) / row) * row;
  }
  if (h == height()) return;
  setSize(width(), h);
  layoutItems();
}

bool WFileList::activated(wvw::Widget* w) {
  if (w != this) return WButton::activated(w);
  Item* q = itemAt(getLastPointer());
  bool shift = isShiftDown(), control = isControlDown();
  if (clickPending) {
    clickTimer.stop();
    clickPending = false;
    // A second click within clickMs opens an entry the first one selected. On an unselected entry
    // or with a modifier held, it counts as a new first click.
    if (q && q->selected && !shift && !control) {
      if (owner) owner->itemActivated(this, q);
      return true;
    }
  }
  clickPending = true;
  clickTimer.start(clickMs);
  if (multiSelect && shift && anchor) {
    selectRange(q, anchor);
  } else {
    if (multiSelect && control) {
      if (q) q->selected = !q->selected;
    } else {
      for (Item& e : entries) e.selected = &e == q;
    }
    if (q && q->selected) anchor = q;
  }
  report(q);
  invalidate();
  return true;
}

bool WFileList::keyEvent(unsigned keysym, bool down, wvw::Widget* w) {
  if (w != this || !down) return WButton::keyEvent(keysym, down, w);
  if (keysym >= 32 && keysym <= 126) {
    // Letters add up: "r" then "e" looks for names starting with "re". A letter without a match, a
    // pause of typeAheadMs or another key starts over.
    typeAhead += static_cast<char>(keysym);
    if (selectByName(typeAhead.c_str(), true)) {
      typeAheadTimer.start(typeAheadMs);
    } else {
      typeAhead.clear();
      typeAheadTimer.stop();
    }
    return true;
  }
  typeAhead.clear();
  typeAheadTimer.stop();
  Item* q = firstSelected();
  switch (keysym) {
  case XK_Return:
    if (q && owner) owner->itemActivated(this, q);
    return true;
  case XK_Down:
    selectNext();
    return true;
  case XK_Up:
    selectPrevious();
    return true;
  case XK_Left:
  case XK_Right: {
    if (!q) break;
    // Columns are 4 apart, so 5 past either edge lands in the neighbour on the same row. If the
    // neighbour has no such row, the selection stays.
    Item* n = itemAt(rfb::Point(keysym == XK_Left ? q->x0 - 5 : q->x1 + 5, q->y0));
    if (n) {
      q->selected = false;
      n->selected = true;
      anchor = n;
      report(n);
      invalidate();
    }
    return true;
  }
  case XK_Home:
  case XK_End:
    if (entries.empty()) return true;
    selectOnly(keysym == XK_Home ? &entries.front() : &entries.back());
    // selectOnly has just set the anchor to the chosen entry.
    report(anchor);
    invalidate();
    return true;
  }
  return WButton::keyEvent(keysym, down, w);
}

bool WFileList::timerExpired(plat::Timer* timer) {
  if (timer == &clickTimer) clickPending = false;
  else typeAhead.clear();
  return false;
}

bool WFileList::focusChanged(bool backwards, wvw::Widget* w) {
  // The focus frame drawn in paint depends on hasFocus.
  invalidate();
  return WLayout::focusChanged(backwards, w);
}

void WFileList::paint(rfb::FullFramePixelBuffer* pb) {
  wvw::Style* s = getStyle();
  qnutil::Font* f = s->font;
  pb->fillRect(getRect(), pixel(pb, s->fieldBackground));
  paintBevel(pb, getRect(), true, false);
  if (hasFocus())
    pb->drawRoundedRect(rfb::Rect(2, 2, width() - 2, height() - 2), 3,
                        pixel(pb, s->selectionBackground));
  for (const Item& e : entries) {
    rfb::Rect r(e.x0, e.y0, e.x1, e.y1);
    // Filled before the text is drawn over it; the rectangle is as wide as the column, not the
    // label.
    if (e.selected) pb->fillRect(r, pixel(pb, s->selectionBackground));
    f->drawTextInRect(pb, e.label(), &r, pixel(pb, e.selected ? s->selectedText : s->text),
                      0, 1, false);
  }
}
