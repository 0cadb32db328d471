/*
 * Surrounds a content widget with a margin and a rounded frame, then breaks the frame's top edge
 * where the sheet's tab meets it. The owner supplies tabRect and tabOffset, which paint reads to
 * find the opening.
 */
#include "lib2/wvw/WSheet.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  WSheet::WSheet(Widget* c) : WLayout(true), content(c) {
    insertChild(content, rfb::Point(10, 10));
    rfb::Point p = getPreferredSize();
    setSize(p.x, p.y);
  }

  // The content is not owned, so it is detached and left alive.
  WSheet::~WSheet() { removeChild(content); }

  // Counts the margin on both sides, matching resized: content of 100 by 50 asks for 120 by 70.
  rfb::Point WSheet::getPreferredSize() {
    return content->getPreferredSize() + rfb::Point(2 * margin, 2 * margin);
  }

  bool WSheet::resized(Widget* w) {
    if (w == this)
      setChildRect(content, rfb::Rect(margin, margin, width() - margin, height() - margin));
    return WLayout::resized(w);
  }

  void WSheet::paint(rfb::FullFramePixelBuffer* pb) {
    WLayout::paint(pb);
    Style* s = getStyle();
    uint32_t light = pixel(pb, s->bevelLight), dark = pixel(pb, s->bevelDark);
    int w = width(), h = height();
    pb->drawRoundedRect(rfb::Rect(1, 1, w - 1, h - 1), 2, light);
    pb->drawRoundedRect(rfb::Rect(0, 0, w, h), 3, dark);
    // Shifts the tab's edges into the sheet's coordinates. A tab from 20 to 80 with offset 0
    // clears the top two rows from 22 to 78.
    int l = tabRect.tl.x + tabOffset, r = tabRect.br.x + tabOffset;
    pb->fillRect(rfb::Rect(l + 2, 0, r - 2, 2), pixel(pb, s->background));
    if (tabOffset == 0) pb->drawLine(rfb::Point(0, 0), rfb::Point(0, 2), dark);
    // Short dark and light strokes on both sides of the opening carry the two frame lines up to
    // the tab.
    pb->drawLine(rfb::Point(l, 0), rfb::Point(l, 1), dark);
    pb->drawLine(rfb::Point(l + 1, 0), rfb::Point(l + 1, 2), light);
    pb->drawLine(rfb::Point(r - 1, 0), rfb::Point(r - 1, 1), dark);
    pb->drawLine(rfb::Point(r - 2, 0), rfb::Point(r - 2, 2), light);
  }

}
