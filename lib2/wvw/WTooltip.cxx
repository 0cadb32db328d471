/*
 * Shows marked-up text in a small popup whose size follows its label. The setters build mark-up
 * and refit the box, placeAt then finds the root and works out a position from the current size,
 * and popup shows it there. So the text has to be set before placeAt, and placeAt called before
 * popup.
 */
#include "lib2/wvw/WTooltip.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/WRoot.h"

#include <string>

namespace wvw {

  const Colour WTooltip::background(255, 255, 221);

  WTooltip::WTooltip(int width, plat::MarkUp::LinkCallback* linkCallback)
    : WLayout(false), maxWidth(width), label(linkCallback, "", 0), style(*getDefaultStyle()) {
    style.background = background;
    label.setStyle(&style);
    insertChild(&label, rfb::Point(2, 2));
    label.setWrap(true);
  }

  // The label is a member and is destroyed before the base class, which must not keep a pointer to
  // it.
  WTooltip::~WTooltip() { removeChild(&label); }

  void WTooltip::setText(const char* markUp) {
    label.setText(markUp);
    fitToText();
  }

  void WTooltip::setTitledText(const char* title, const char* markUp) {
    std::string shown;
    if (title) shown = std::string("^b") + title + "^n\n";
    shown += markUp ? markUp : "";
    setText(shown.c_str());
  }

  // Doubles each '^' so that it is not read as mark-up. The line "  a^b" becomes "  ^m@a^^b^m0",
  // with the line break after the margin is dropped.
  void WTooltip::setPlainText(const char* text) {
    if (!text) {
      setText(nullptr);
      return;
    }
    // A line that starts with blanks keeps that indent where it wraps: its
    // margin is set behind them and dropped at its end.
    std::string markUp;
    const char* p = text;
    while (*p) {
      const char* start = p;
      while (*p == ' ' || *p == '\t') p++;
      bool indented = p != start;
      markUp.append(start, p);
      if (indented) markUp += "^m@";
      for (; *p && *p != '\n'; p++) {
        if (*p == '^') markUp += '^';
        markUp += *p;
      }
      if (indented) markUp += "^m0";
      if (*p == '\n') markUp += *p++;
    }
    setText(markUp.c_str());
  }

  void WTooltip::setMaxWidth(int width) {
    maxWidth = width;
    fitToText();
  }

  // Lays the label out at the full width first, then shrinks it to the size it asks for. The 4
  // added are a margin of 2 on each side.
  void WTooltip::fitToText() {
    label.setSize(maxWidth, label.getPreferredHeight(maxWidth));
    rfb::Point p = label.getPreferredSize();
    label.setSize(p.x, p.y);
    moveChild(&label, rfb::Point(2, 2));
    setSize(p.x + 4, p.y + 4);
  }

  void WTooltip::placeAt(const rfb::Point& point, Widget* widget) {
    rfb::Point origin;
    root = widget->getRoot(&origin);
    position = origin + point;
    if (!root) return;
    rfb::Rect screen = root->getScreenRect();
    // Past the right or lower edge the box goes to the other side of the widget, 2 pixels off. On
    // a screen 800 wide, a box of 120 at 710 would end at 830; with the widget at 700 it goes to
    // 700 - 120 - 2 = 578.
    if (position.x + width() > screen.width()) position.x = origin.x - width() - 2;
    if (position.y + height() > screen.height()) position.y = origin.y - height() - 2;
  }

  void WTooltip::popup() {
    const char* text = label.getText();
    // An empty tooltip is not shown, nor one that has no root yet.
    if (root && text && *text) root->showPopup(this, true, false, position);
  }

  void WTooltip::hide() {
    if (root) root->showPopup(this, false, false, rfb::Point(0, 0));
  }

  void WTooltip::paint(rfb::FullFramePixelBuffer* pb) {
    pb->fillRect(getRect(), pixel(pb, background));
    WLayout::paint(pb);
    paintOutline(pb, getRect(), false);
  }

}
