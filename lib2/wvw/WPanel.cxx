/*
 * Draws a rounded frame that starts at half the title's height, with the title over it and an
 * inner layout below. Both children are members, so the destructor takes them out before they are
 * destroyed.
 */
#include "lib2/wvw/WPanel.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace wvw {

  WPanel::WPanel(const char* t) : WLayout(true), title(t, 0) {
    rfb::Point size = title.getPreferredSize();
    title.setSize(size.x, size.y);
    lineY = size.y / 2;
    addChild(&title);
    addChild(&inner);
  }

  WPanel::~WPanel() {
    removeChild(&inner);
    removeChild(&title);
  }

  // A title of 40 by 14 over an inner layout of 100 by 50 gives 112 by 76 with a margin of 6.
  rfb::Point WPanel::getPreferredSize() {
    rfb::Point in = inner.getPreferredSize();
    return rfb::Point(std::max(in.x, title.width()) + 2 * margin,
                      in.y + 2 * margin + title.height());
  }

  bool WPanel::resized(Widget* w) {
    if (w == this) {
      moveChild(&title, rfb::Point(10, 0));
      inner.setSize(width_, inner.getPreferredSize().y);
      moveChild(&inner, rfb::Point(margin, title.height() + margin));
    }
    return WLayout::resized(w);
  }

  void WPanel::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    rfb::Rect r(0, lineY, width_, height_);
    pb->drawRoundedRect(rfb::Rect(r.tl.x + 1, r.tl.y + 1, r.br.x - 1, r.br.y - 1), 2,
                        pixel(pb, s->bevelLight));
    pb->drawRoundedRect(r, 3, pixel(pb, s->bevelDark));
    // Children are painted last, so the title lies over the frame line.
    WLayout::paint(pb);
  }

  void WPanel::setEnabled(bool e) {
    title.setEnabled(e);
    WLayout::setEnabled(e);
  }

}
