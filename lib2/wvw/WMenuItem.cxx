/*
 * Shows a menu entry as a button whose content is its own label, or as a two line separator when
 * built without text. The indent, which leaves room for the check mark, depends on the item and on
 * its menu, so changes of either lead to layoutContent. The pointer gives an item the focus, and
 * the focus switches its style to the menu's highlight.
 */
#include "lib2/wvw/WMenuItem.h"

#include "lib2/qnutil/Font.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WMenu.h"

#include <cstring>

namespace wvw {

  namespace {
    const uint8_t checkMark[8] = {0x02, 0x06, 0x8e, 0xdc, 0xf8, 0x70, 0x20, 0x00};
  }

  // Insertion comes last because the menu asks the item for its preferred size and checkable state
  // at once.
  WMenuItem::WMenuItem(WMenu* m, const char* text, bool checkable)
    : WButton(true), label(nullptr, 0), hasLabel(text != nullptr), checkable(checkable) {
    if (text) {
      label.setMargin(2);
      label.setWrap(false);
      setText(text);
      setContent(&label);
      layoutContent();
    }
    if (m) m->insertItem(this, nullptr);
  }

  // The item leaves its menu while it is still whole. The label is a member and dies before the
  // WButton base, so the button has to let go of it here.
  WMenuItem::~WMenuItem() {
    if (menu) menu->removeItem(this);
    setContent(nullptr);
  }

  int WMenuItem::indent() { return checkable || (menu && menu->hasCheckColumn()) ? 10 : 0; }

  void WMenuItem::setText(const char* text) {
    // The mark is stripped in a private copy. The pointer into it would not survive the return, so
    // an offset is kept: "Save &As" becomes "Save As" with offset 5, and -1 means no underline.
    plat::String copy(text ? text : "");
    char* position = nullptr;
    mnemonic = plat::stripMnemonic(copy.buf(), &position);
    mnemonicPosition = position ? static_cast<int>(position - copy.get()) : -1;
    label.setText(copy.get());
    rfb::Point p = label.getPreferredSize();
    label.setSize(p.x, p.y);
  }

  void WMenuItem::setTextAndMnemonic(const char* text, int m) {
    label.setText(text);
    rfb::Point p = label.getPreferredSize();
    label.setSize(p.x, p.y);
    mnemonic = m;
  }

  void WMenuItem::setCheckable(bool c) {
    if (c == checkable) return;
    checkable = c;
    // Needed even with a menu: updateCheckColumn leaves the labels alone when the column stays as
    // it was.
    layoutContent();
    if (menu) menu->updateCheckColumn();
  }

  void WMenuItem::layoutContent() {
    if (hasLabel) moveChild(&label, rfb::Point(indent(), 0));
  }

  bool WMenuItem::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this) {
      if (!hasLabel) return false;
      takeFocus();
    }
    return WButton::pointerMove(pos, w);
  }

  bool WMenuItem::focusChanged(bool backwards, Widget* w) {
    if (w == this) {
      if (!hasLabel) return false;
      setStyle(hasFocus() && menu ? menu->getHighlightStyle() : nullptr);
      invalidate();
    }
    return WButton::focusChanged(backwards, w);
  }

  bool WMenuItem::resized(Widget* w) {
    if (w == this && hasLabel) label.setSize(width() - indent() - 3, height() - 2);
    return WButton::resized(w);
  }

  // Adds to the label what resized takes off again: a label of 40 by 14 with an indent of 10 asks
  // for 53 by 16. A separator needs 5 rows for its lines at 2 and 3.
  rfb::Point WMenuItem::getPreferredSize() {
    if (!hasLabel) return rfb::Point(2, 5);
    rfb::Point p = label.getPreferredSize();
    return rfb::Point(p.x + indent() + 3, p.y + 2);
  }

  bool WMenuItem::canTakeFocus() { return hasLabel && focusable && enabled && visible; }

  void WMenuItem::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    if (!hasLabel) {
      pb->drawLine(rfb::Point(1, 2), rfb::Point(width() - 1, 2), pixel(pb, s->bevelDark));
      pb->drawLine(rfb::Point(1, 3), rfb::Point(width() - 1, 3), pixel(pb, s->bevelLight));
      return;
    }
    pb->fillRect(getRect(), pixel(pb, s->background));
    WButton::paint(pb);
    uint32_t colour = pixel(pb, enabled ? s->text : s->disabledText);
    if (checkable && checked)
      pb->fillBitmap(rfb::Rect(1, (height() - 8) / 2, 9, (height() - 8) / 2 + 8),
                     pixel(pb, s->text), checkMark);
    // Underlines one code point, which may be several bytes, by measuring the text up to its start
    // and up to its end. The 2 added is the label's margin.
    if (mnemonicPosition >= 0) {
      const char* text = label.getText();
      const char* mark = text + mnemonicPosition;
      const char* after = mark;
      unsigned cp;
      qnutil::nextCodePoint(after, nullptr, cp);
      int from = s->font->textWidth(text, mark) + indent() + 2;
      int to = s->font->textWidth(text, after) + indent() + 2;
      int y = s->font->height - 2;
      pb->drawLine(rfb::Point(from, y), rfb::Point(to, y), colour);
    }
  }

}
