/*
 * Splits a row between a label and a control. Most setters store a value and call resized through
 * relayout; resized gets both rectangles from layoutParts and places the children.
 * getPreferredHeight runs the same split to learn the widths, as the heights of wrapped parts
 * depend on them. A control must be set before preferred sizes or layoutParts are asked for,
 * because they use it unchecked.
 */
#include "lib2/wvw/WLabelWidget.h"

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace wvw {

  WLabelWidget::WLabelWidget(const char* text, int lw, int cw)
    : WLayout(true), label(nullptr, 0), hasLabelText(text != nullptr), labelWidth(lw),
      controlWidth(cw) {
    label.setText(text);
    label.setTransparent(true);
    label.setMargin(0);
    addChild(&label);
  }

  // A control that is a member of a derived class is already destroyed here, so such a class must
  // call setControl(nullptr) in its own destructor.
  WLabelWidget::~WLabelWidget() {
    if (control) removeChild(control);
    removeChild(&label);
  }

  void WLabelWidget::setControl(Widget* c) {
    if (control) removeChild(control);
    control = c;
    if (control) addChild(control);
  }

  void WLabelWidget::setControlFirst(bool first) {
    controlFirst = first;
    relayout();
  }

  void WLabelWidget::setWidths(int lw, int cw) {
    labelWidth = lw;
    controlWidth = cw;
    relayout();
  }

  void WLabelWidget::setGap(int pixels) {
    gap = pixels;
    relayout();
  }

  void WLabelWidget::setLabelText(const char* text) {
    hasLabelText = text != nullptr;
    label.setText(text);
  }

  void WLabelWidget::relayout() { resized(this); }

  // With a pixel width for the first part there is no gap: the second part starts exactly at that
  // width.
  int WLabelWidget::gapUsed() {
    int firstSetting = controlFirst ? controlWidth : labelWidth;
    return firstSetting > 0 ? 0 : gap;
  }

  void WLabelWidget::layoutParts(int w, int h, rfb::Rect* labelRect, rfb::Rect* controlRect) {
    Widget* parts[2] = {&label, control};
    int settings[2] = {labelWidth, controlWidth};
    if (controlFirst) {
      std::swap(parts[0], parts[1]);
      std::swap(settings[0], settings[1]);
    }
    int g = gapUsed();
    int used = g, shares = 0;
    int widths[2];
    // Fixed and natural widths are summed first, and shares divide the rest. With w 200, a natural
    // label of 50, a control of -1 and a gap of 4, used is 54 and the control gets 146.
    for (int i = 0; i < 2; i++) {
      if (settings[i] < 0) {
        shares -= settings[i];
        continue;
      }
      widths[i] = settings[i] > 0 ? settings[i] : parts[i]->getPreferredWidth();
      used += widths[i];
    }
    int left = w - used;
    for (int i = 0; i < 2; i++)
      if (settings[i] < 0) widths[i] = -settings[i] * left / shares;
    // A row too narrow for both natural widths squeezes the first part,
    // never below nothing.
    if (w - g < used && settings[0] == 0 && settings[1] == 0)
      widths[0] = std::max(0, w - g - widths[1]);
    // When the fixed part exceeds the row, the rest is negative and so are the shares; they become
    // 0.
    for (int i = 0; i < 2; i++) widths[i] = std::max(0, widths[i]);
    rfb::Rect rects[2] = {rfb::Rect(0, 0, widths[0], h),
                          rfb::Rect(widths[0] + g, 0, widths[0] + g + widths[1], h)};
    int c = controlFirst ? 0 : 1;
    int controlW = rects[c].width();
    int v = std::min(h, std::max(getStyle()->font->height, control->getPreferredHeight(controlW)));
    // m is the height of the taller part, and top and bottom alignment work within a centred block
    // of that height. With h 40, v 16 and m 30 the control's top is 5 for top, 12 for centre and
    // 19 for bottom, where it ends at 35 with the block.
    int m = std::max(v, label.getPreferredHeight(rects[1 - c].width()));
    int top;
    switch (verticalAlignment) {
    case 1: top = (h - v) / 2; break;
    case 0: top = m < h ? (h - m) / 2 : 0; break;
    case 2: top = m < h ? (h - v) - (h - m) / 2 : 0; break;
    default:
      plat::fatalError(plat::AssertionFail("false", __FILE__, __LINE__)
                         .addDetail("Unexpected vertical alignment: %u",
                                    static_cast<unsigned>(verticalAlignment)));
    }
    *labelRect = rects[1 - c];
    *controlRect = rfb::Rect(rects[c].tl.x, top, rects[c].br.x, top + v);
  }

  // Without label text the label keeps its old rectangle and the control fills the row.
  bool WLabelWidget::resized(Widget* w) {
    if (w == this && control) {
      if (hasLabelText) {
        rfb::Rect l, c;
        layoutParts(width(), height(), &l, &c);
        setChildRect(control, c);
        setChildRect(&label, l);
      } else {
        setChildRect(control, getRect());
      }
    }
    return WLayout::resized(w);
  }

  bool WLabelWidget::enabledChanged(Widget* w) {
    if (w == this) {
      label.setEnabled(enabled);
      if (control) control->setEnabled(enabled);
    }
    return WLayout::enabledChanged(w);
  }

  rfb::Point WLabelWidget::getPreferredSize() {
    rfb::Point c = control->getPreferredSize();
    if (!hasLabelText) return c;
    rfb::Point l = label.getPreferredSize();
    return rfb::Point(l.x + c.x + gapUsed(), std::max(l.y, c.y));
  }

  int WLabelWidget::getPreferredWidth() {
    if (!hasLabelText) return control->getPreferredWidth();
    return label.getPreferredWidth() + control->getPreferredWidth() + gapUsed();
  }

  // A height of 0 is enough here, since only the widths of the two rectangles are read.
  int WLabelWidget::getPreferredHeight(int width) {
    if (!hasLabelText) return control->getPreferredHeight(width);
    rfb::Rect l, c;
    layoutParts(width, 0, &l, &c);
    return std::max(control->getPreferredHeight(c.width()), label.getPreferredHeight(l.width()));
  }

}
