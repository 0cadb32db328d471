/*
 * Lays out, draws and selects text. layoutText turns text into lines and total, and must run after
 * a change of text, margin, wrapping or width, since painting, hit testing and copying work from
 * lines. A selection is a start and a signed length, in bytes counted through all lines without
 * the breaks, so charIndexAt, paint and copySelection each walk along with a running offset. The
 * mouse or selectAll sets it, and copy hands it to the parent's clipboard.
 */
#include "lib2/wvw/WLabel.h"

#include "lib2/qnutil/Font.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WParent.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace wvw {

  WLabel::WLabel(const char* t, int h) : text(t ? t : ""), hAlign(h) { layoutText(); }

  WLabel::~WLabel() {}

  qnutil::Font* WLabel::font() { return getStyle()->font; }

  int WLabel::fontHeight() { return font()->height; }

  // lines never ends up empty: if wrapping yields nothing, one empty line stands in, so the label
  // keeps the height of a row.
  void WLabel::layoutText() {
    lines.clear();
    const char* t = text.get() ? text.get() : "";
    // The margin counts on both sides: width 100 and margin 5 wrap at 90.
    if (wrap) font()->wrapText(t, width_ - 2 * margin, lines);
    else lines.push_back(plat::String(t));
    if (lines.empty()) lines.push_back(plat::String(""));
    total = 0;
    for (const plat::String& l : lines) total += static_cast<int>(strlen(l.get()));
  }

  void WLabel::setText(const char* t) {
    if (!t) t = "";
    // An unchanged text costs neither layout nor repaint; null counts as empty.
    if (strcmp(t, text.get() ? text.get() : "") == 0) return;
    text = plat::String(t);
    layoutText();
    invalidate();
  }

  void WLabel::removeMnemonics() {
    if (!text.get()) return;
    // Changes the characters of text in place, so the lines have to be made again.
    plat::stripMnemonic(text.buf(), nullptr);
    layoutText();
    invalidate();
  }

  void WLabel::setAlignment(int h, int v) {
    hAlign = h;
    vAlign = v;
    invalidate();
  }

  void WLabel::setMargin(int pixels) {
    margin = pixels;
    layoutText();
    invalidate();
  }

  void WLabel::setWrap(bool w) {
    wrap = w;
    layoutText();
    invalidate();
  }

  void WLabel::setTransparent(bool t) {
    transparent = t;
    invalidate();
  }

  void WLabel::setUnderline(bool u) {
    underline = u;
    invalidate();
  }

  void WLabel::setSelectable(bool s) {
    selectable = s;
    invalidate();
  }

  void WLabel::selectAll() {
    if (!selectable) return;
    selStart = 0;
    selLength = total;
    // paint shows a selection only while the label has the focus.
    takeFocus();
    invalidate();
  }

  // Puts the ends in order, as dragging backwards makes selLength negative: start 8 and length -3
  // give 5 and 8.
  void WLabel::getSelection(int* start, int* end) const {
    *start = std::min(selStart, selStart + selLength);
    *end = std::max(selStart, selStart + selLength);
  }

  // The margin matters only at the top and bottom. A centred block that is too tall starts above
  // the label: height 20 and block 30 give -5.
  int WLabel::textTop(int blockHeight) {
    switch (vAlign) {
    case 0: return margin;
    case 1: return (height_ - blockHeight) / 2;
    default: return height_ - blockHeight - margin;
    }
  }

  // With width 100, margin 4 and a line of 40, the three cases give 4, 30 and 56.
  int WLabel::alignedX(int lineWidth) {
    switch (hAlign) {
    case 0: return margin;
    case 1: return (width_ - lineWidth) / 2;
    default: return width_ - lineWidth - margin;
    }
  }

  // A negative i gives the top left of the text block; an i past the last line still gets its row,
  // starting at the margin.
  rfb::Point WLabel::lineOrigin(int i) {
    int lh = fontHeight();
    int y0 = textTop(lh * static_cast<int>(lines.size()));
    if (i < 0) return rfb::Point(margin, y0);
    int x = i < static_cast<int>(lines.size()) ? alignedX(font()->textWidth(lines[i].get()))
                                               : margin;
    return rfb::Point(x, y0 + i * lh);
  }

  Colour WLabel::textColour() {
    Style* s = getStyle();
    return enabled ? s->text : s->disabledText;
  }

  // Draws the line in three runs: before, inside and after the selection. from and to are byte
  // offsets into t and need 0 <= from <= to <= its length. The pen is moved on by measured widths,
  // and the selection's background is filled before its text so as not to cover it.
  void WLabel::drawSelected(rfb::FullFramePixelBuffer* pb, qnutil::Font* f, const char* t,
                            const rfb::Point& pen, int from, int to, int rowHeight,
                            uint32_t colour) {
    Style* s = getStyle();
    const char* a = t + from;
    const char* b = t + to;
    rfb::Point p = pen;
    f->drawText(pb, t, &p, colour, a);
    p.x += f->textWidth(t, a);
    int selectedWidth = f->textWidth(a, b);
    pb->fillRect(rfb::Rect(p.x, p.y, p.x + selectedWidth, p.y + rowHeight),
                 pixel(pb, s->selectionBackground));
    f->drawText(pb, a, &p, pixel(pb, s->selectedText), b);
    p.x += selectedWidth;
    f->drawText(pb, b, &p, colour);
  }

  void WLabel::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    if (!transparent) pb->fillRect(getRect(), pixel(pb, s->background));
    qnutil::Font* f = s->font;
    uint32_t colour = pixel(pb, textColour());
    int lh = f->height;
    int a, b;
    getSelection(&a, &b);
    bool showSelection = a != b && hasFocus();
    int p = 0;
    for (size_t i = 0; i < lines.size(); i++) {
      const char* line = lines[i].get();
      int len = static_cast<int>(strlen(line));
      rfb::Point o = lineOrigin(static_cast<int>(i));
      // p is the offset of the line's first byte, and a line wholly outside the selection is drawn
      // plainly. For lines of 5 and 4 bytes and a selection from 3 to 7, the first line is
      // selected from 3 to 5 and the second from 0 to 2.
      if (!showSelection || (a < p && b < p) || (a >= p + len && b >= p + len)) {
        f->drawText(pb, line, &o, colour);
        if (underline) {
          int y = o.y + lh - 2;
          pb->drawLine(rfb::Point(o.x, y), rfb::Point(o.x + f->textWidth(line), y), colour);
        }
      } else {
        drawSelected(pb, f, line, o, std::max(0, a - p), std::min(len, b - p), lh, colour);
      }
      p += len;
    }
  }

  // Reverses lineOrigin: above the text gives 0, below it total. positionAt answers with a pointer
  // into the line, so subtracting line gives a byte offset; two bytes into the second line after a
  // first of 5 is 7.
  int WLabel::charIndexAt(const rfb::Point& pt) {
    int before = 0;
    int lh = fontHeight();
    for (size_t i = 0; i < lines.size(); i++) {
      rfb::Point o = lineOrigin(static_cast<int>(i));
      const char* line = lines[i].get();
      if (pt.y < o.y) return before;
      if (pt.y < o.y + lh)
        return before + static_cast<int>(font()->positionAt(pt.x - o.x, line) - line);
      before += static_cast<int>(strlen(line));
    }
    return total;
  }

  bool WLabel::buttonDown(int button, Widget* w) {
    if (w == this && selectable && button == 0) {
      // The event carries no position, so the last pointer position is used. The old selection is
      // dropped.
      selStart = charIndexAt(lastPointer);
      selLength = 0;
      selecting = true;
      invalidate();
    }
    return Widget::buttonDown(button, w);
  }

  bool WLabel::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this && selectable && selecting) {
      // Measured from the fixed start, so it turns negative to the left of it. With no button held
      // the drag is over, even if buttonUp never came here.
      if (buttonMask) selLength = charIndexAt(pos) - selStart;
      else selecting = false;
      invalidate();
    }
    return Widget::pointerMove(pos, w);
  }

  bool WLabel::buttonUp(int button, Widget* w) {
    if (w == this && selectable) {
      invalidate();
      selecting = false;
      if (button == 2) {
        // Made on first use and kept for later.
        if (!editMenu) editMenu.reset(new WEditMenu(this, Copy | SelectAll));
        editMenu->show(lastPointer, this);
        return true;
      }
    }
    return Widget::buttonUp(button, w);
  }

  bool WLabel::focusChanged(bool backwards, Widget* w) {
    if (w == this && selectable) invalidate();
    return Widget::focusChanged(backwards, w);
  }

  bool WLabel::enabledChanged(Widget* w) {
    if (w == this) invalidate();
    return Widget::enabledChanged(w);
  }

  bool WLabel::resized(Widget* w) {
    if (w == this) layoutText();
    return Widget::resized(w);
  }

  // Offsets run through the parts as they do through the lines. A break goes in only between
  // pieces that are copied, so the result has none at either end: parts "hello" and "you" with a
  // selection from 3 to 7 give "lo", a break and "yo".
  void WLabel::copySelection(const std::vector<Part>& parts) {
    int a, b;
    getSelection(&a, &b);
    std::string out;
    int p = 0;
    bool any = false;
    for (const Part& part : parts) {
      int len = static_cast<int>(strlen(part.text));
      int from = std::max(a, p), to = std::min(b, p + len);
      if (from < to) {
        if (any && part.newLine) out += "\n";
        out.append(part.text + (from - p), to - from);
        any = true;
      }
      p += len;
    }
    if (parent) parent->setClipboardText(out.c_str());
  }

  bool WLabel::copy(Widget* w) {
    // The base class goes first, and if it consumes the event nothing is copied here.
    if (Widget::copy(w)) return true;
    if (w == this && selectable) {
      std::vector<Part> parts;
      // The parts point into lines, so they are good only until the next layout.
      for (const plat::String& l : lines) parts.push_back(Part{l.get(), true});
      copySelection(parts);
    }
    return true;
  }

  void WLabel::editAction(int command) {
    if (command == Copy) copy(this);
    else if (command == SelectAll) selectAll();
  }

  rfb::Point WLabel::getPreferredSize() {
    int widest = 0;
    for (const plat::String& l : lines) widest = std::max(widest, font()->textWidth(l.get()));
    return rfb::Point(widest + 2 * margin, fontHeight() * static_cast<int>(lines.size()));
  }

  // The width of all lines joined by spaces, without margins: lines of 30, 20 and 10 with a space
  // of 4 give 68.
  int WLabel::getPreferredWidth() {
    int sum = 0;
    for (const plat::String& l : lines) sum += font()->textWidth(l.get());
    return sum + (static_cast<int>(lines.size()) - 1) * font()->textWidth(" ");
  }

  int WLabel::getPreferredHeight(int width) {
    if (!wrap) return fontHeight();
    // A trial wrap into a local list, so asking about another width leaves the current lines
    // alone.
    std::vector<plat::String> wrapped;
    font()->wrapText(text.get() ? text.get() : "", width - 2 * margin, wrapped);
    return fontHeight() * std::max<int>(1, static_cast<int>(wrapped.size()));
  }

  bool WLabel::canTakeFocus() { return selectable && enabled && visible; }

}
