/*
 * Turns mark-up into a list of runs, each a piece of text with its font, link number and
 * rectangle. layoutText drives this: the parser feeds a Layout, which calls back into setStyle for
 * the current attributes and into drawText to store a run with them. Painting, hit testing and
 * copying then read the runs and never parse again. Links follow the pointer: pointerMove records
 * the hovered link, and the button handlers act on that record.
 */
#include "lib2/wvw/WLabelMarkedUp.h"

#include "lib2/qnutil/Font.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace wvw {

  WLabelMarkedUp::WLabelMarkedUp(plat::MarkUp::LinkCallback* callback, const char* markUp,
                                 int hAlign)
    : WLabel(markUp, hAlign), linkCallback(callback) {
    // The base laid the text out as plain text: now as mark-up.
    layoutText();
  }

  // Bold has its own fixed font, other styles use the label's font. A link is underlined whatever
  // its style.
  void WLabelMarkedUp::setStyle(int style, int link) {
    currentFont = style == plat::MarkUp::Bold ? qnutil::Font::get("helvB15").get() : font();
    currentLink = link;
    currentUnderline = link != 0 || style == plat::MarkUp::Underlined;
  }

  // Falls back to the label's font because layoutText clears currentFont, so a height may be asked
  // for before the first setStyle.
  int WLabelMarkedUp::lineHeight() { return currentFont ? currentFont->height : font()->height; }

  int WLabelMarkedUp::textWidth(const char* begin, const char* end) {
    return currentFont->textWidth(begin, end);
  }

  // Draws nothing: it copies the bytes into a run and adds them to total, the upper limit for
  // selection indexes.
  void WLabelMarkedUp::drawText(const char* begin, const char* end,
                                const plat::MarkUp::Layout::Rect& r) {
    runs.push_back(Run{currentFont, currentUnderline, plat::String(std::string(begin, end).c_str()),
                       currentLink, rfb::Rect(r.left, r.top, r.right, r.bottom)});
    total += static_cast<int>(end - begin);
  }

  // Null text leaves no runs and a zero extent.
  void WLabelMarkedUp::layoutText() {
    runs.clear();
    lines.assign(1, plat::String(""));
    total = 0;
    laidOut = rfb::Point();
    if (!text.get()) return;
    currentFont = nullptr;
    plat::MarkUp::Layout layout(this, wrap ? width_ - 2 * margin : 0);
    plat::MarkUp::parse(text.get(), &layout);
    laidOut = rfb::Point(layout.extentWidth(), layout.extentHeight());
    int y0 = textTop(laidOut.y);
    // Aligns line by line: runs with the same top form one line. With tops 0, 0 and 15 the first
    // pass takes two runs, the second one. The shift waits until a group is complete, since the
    // grouping compares unshifted tops.
    for (size_t first = 0; first < runs.size();) {
      size_t next = first;
      int lineWidth = 0;
      for (; next < runs.size() && runs[next].rect.tl.y == runs[first].rect.tl.y; next++)
        lineWidth += runs[next].font->textWidth(runs[next].text.get());
      rfb::Point shift(alignedX(lineWidth), y0);
      for (size_t i = first; i < next; i++) runs[i].rect = runs[i].rect + shift;
      first = next;
    }
  }

  int WLabelMarkedUp::linkAt(const rfb::Point& p) const {
    for (const Run& r : runs)
      if (r.link && r.rect.contains(p)) return r.link;
    return 0;
  }

  void WLabelMarkedUp::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    if (!transparent) pb->fillRect(getRect(), pixel(pb, s->background));
    int a, b;
    getSelection(&a, &b);
    bool showSelection = a != b && hasFocus();
    // p is the byte index at which the current run starts, so the selection can be cut to each
    // run.
    int p = 0;
    for (const Run& r : runs) {
      Colour c = !enabled ? s->disabledText
                 : !r.link ? s->text
                 : r.link == hoveredLink ? Colour::red : Colour::blue;
      uint32_t colour = pixel(pb, c);
      const char* t = r.text.get();
      int len = static_cast<int>(strlen(t));
      // A run wholly outside the selection is drawn plain. Otherwise the range is made relative to
      // the run: with p 5, len 4 and a selection from 7 to 20, bytes 2 to 4 are marked.
      if (!showSelection || (a < p && b < p) || (a >= p + len && b >= p + len))
        r.font->drawText(pb, t, &r.rect.tl, colour);
      else
        drawSelected(pb, r.font, t, r.rect.tl, std::max(0, a - p), std::min(len, b - p),
                     r.rect.height(), colour);
      if (r.underlined) {
        int y = r.rect.tl.y + r.font->height - 2;
        pb->fillRect(rfb::Rect(r.rect.tl.x, y, r.rect.tl.x + r.font->textWidth(t), y + 1), colour);
      }
      p += len;
    }
  }

  // A point to the right of a line matches none of its runs and stops at the first run lower down,
  // which gives the index of the line's end. Below the last line the result is total.
  int WLabelMarkedUp::charIndexAt(const rfb::Point& pt) {
    int before = 0;
    for (const Run& r : runs) {
      const char* t = r.text.get();
      if (pt.y < r.rect.tl.y) return before;
      if (r.rect.contains(pt))
        return before + static_cast<int>(r.font->positionAt(pt.x - r.rect.tl.x, t) - t);
      before += static_cast<int>(strlen(t));
    }
    return total;
  }

  // Goes straight to Widget's version, passing over WLabel's, because the text to copy is in the
  // runs. A change of top between neighbouring runs marks a new line.
  bool WLabelMarkedUp::copy(Widget* w) {
    if (Widget::copy(w)) return true;
    if (w == this && selectable) {
      std::vector<Part> parts;
      for (size_t i = 0; i < runs.size(); i++)
        parts.push_back(Part{runs[i].text.get(), i > 0 && runs[i].rect.tl.y != runs[i - 1].rect.tl.y});
      copySelection(parts);
    }
    return true;
  }

  bool WLabelMarkedUp::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this) {
      int link = linkAt(pos);
      if (link != hoveredLink) {
        hoveredLink = link;
        invalidate();
      }
    }
    return WLabel::pointerMove(pos, w);
  }

  // A press on a hovered link is kept from WLabel.
  bool WLabelMarkedUp::buttonDown(int button, Widget* w) {
    if (w != this || !hoveredLink) return WLabel::buttonDown(button, w);
    if (!linkPressed) {
      linkPressed = true;
      invalidate();
    }
    return true;
  }

  // Reports the link hovered at release, which may differ from the one pressed. Away from links it
  // is 0 and nothing is called. The number is saved before the state is reset, and the callback
  // runs last.
  bool WLabelMarkedUp::buttonUp(int button, Widget* w) {
    if (w != this || !linkPressed) return WLabel::buttonUp(button, w);
    int link = hoveredLink;
    linkPressed = false;
    hoveredLink = 0;
    invalidate();
    if (enabled && linkCallback && link) linkCallback->linkClicked(link);
    return true;
  }

  bool WLabelMarkedUp::pointerLeave(Widget* w) {
    if (w == this) hoveredLink = 0;
    return WLabel::pointerLeave(w);
  }

  // Forgets the press, so one begun before the change can't end in a click.
  void WLabelMarkedUp::setEnabled(bool e) {
    hoveredLink = 0;
    linkPressed = false;
    WLabel::setEnabled(e);
  }

  // Lays the same text out in a temporary label, leaving this one's runs and selection alone. The
  // probe has no parent to take a style from, so it is given this label's, and it must be laid out
  // again once its settings are in place.
  rfb::Point WLabelMarkedUp::measure(int width, bool wrapped) {
    WLabelMarkedUp probe(nullptr, text.get(), hAlign);
    probe.ownStyle = getStyle();
    probe.margin = margin;
    probe.wrap = wrapped;
    probe.width_ = width;
    probe.layoutText();
    return probe.laidOut;
  }

  rfb::Point WLabelMarkedUp::getPreferredSize() {
    return rfb::Point(laidOut.x + 2 * margin, laidOut.y);
  }

  int WLabelMarkedUp::getPreferredWidth() { return measure(0, false).x + 2 * margin; }

  int WLabelMarkedUp::getPreferredHeight(int width) { return measure(width, wrap).y; }

}
