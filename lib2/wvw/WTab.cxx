/*
 * Draws one tab as a button whose content is a label held by value. The owner of the row calls
 * place to set the selected state and position together, and both paint and canTakeFocus depend on
 * that state.
 */
#include "lib2/wvw/WTab.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Rgb.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  WTab::WTab(const char* text) : WBevelButton(true), label(text, 1) {
    label.setMargin(0);
    label.setTransparent(true);
    label.setAlignment(1, 1);
    setContent(&label);
  }

  // The label member is destroyed before the base class, so it is detached while it still exists.
  WTab::~WTab() { setContent(nullptr); }

  bool WTab::resized(Widget* w) {
    if (w == this) setChildRect(&label, rfb::Rect(3, 0, width() - 3, height() - 4));
    return WButton::resized(w);
  }

  rfb::Point WTab::getPreferredSize() { return label.getPreferredSize() + rfb::Point(6, 10); }

  bool WTab::canTakeFocus() { return focusable && enabled && visible && !selected; }

  void WTab::place(WLayout* row, int x, bool s) {
    selected = s;
    row->moveChild(this, rfb::Point(x, s ? 0 : 1));
    invalidate();
  }

  void WTab::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    int w = width(), h = height();
    Colour top = pressed || selected ? Colour::paleGrey : Colour::grey;
    pb->fillGradient(rfb::Rect(2, 2, w - 2, h - 5), top.rgb(), s->background.rgb());
    WLayout::paint(pb);
    // Adds to the pixel from place: the outline starts at y 0 of the row when selected, at 2
    // otherwise.
    int u = selected ? 0 : 1;
    pb->drawRoundedRect(rfb::Rect(1, 1 + u, w - 1, h - 1 + u), 2, pixel(pb, s->bevelLight));
    bool focusShown = hasFocus() && canTakeFocus();
    pb->drawRoundedRect(rfb::Rect(0, u, w, h + u), 3,
                        pixel(pb, focusShown ? s->outline : s->bevelDark));
  }

}
