/*
 * Paints a layout in layers: background, children, then edge lines and border.
 */
#include "lib2/mui/wvw/WBgLayout.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  void WBgLayout::setBackground(const Colour& colour) {
    background = true;
    backgroundColour = colour;
    invalidate();
  }

  void WBgLayout::paint(rfb::FullFramePixelBuffer* pb) {
    int w = width(), h = height();
    Style* s = getStyle();
    // With a border the fill starts 2 pixels in, as the two one-pixel rings below cover the rest.
    if (background)
      pb->fillRect(border ? rfb::Rect(2, 2, w - 2, h - 2) : getRect(), pixel(pb, backgroundColour));
    // Children come before the lines and border, so a child touching the edge cannot hide them.
    WLayout::paint(pb);
    if (footerLine) pb->fillRect(rfb::Rect(0, 0, w, 1), pixel(pb, s->bevelDark));
    if (headerLine) pb->fillRect(rfb::Rect(0, h - 1, w, h), pixel(pb, s->outline));
    if (border) {
      pb->drawRect(getRect(), pixel(pb, s->bevelDark));
      pb->drawRect(rfb::Rect(1, 1, w - 1, h - 1), pixel(pb, s->bevelLight));
    }
  }

}
