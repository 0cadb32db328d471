/*
 * Fills the background one pixel inside the edge, draws the bevel over it and then lets WLayout
 * paint on top.
 */
#include "lib2/wvw/WFrame.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  void WFrame::paint(rfb::FullFramePixelBuffer* pb) {
    pb->fillRect(rfb::Rect(1, 1, width() - 1, height() - 1), pixel(pb, getStyle()->background));
    paintBevel(pb, getRect(), swapped, false);
    WLayout::paint(pb);
  }

  rfb::Point WFrame::getPreferredSize() { return WLayout::getPreferredSize() + rfb::Point(4, 4); }

}
