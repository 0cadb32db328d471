/*
 * Fills the background first, then lets the base class paint over it.
 */
#include "lib2/wvw/WCanvas.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  void WCanvas::paint(rfb::FullFramePixelBuffer* pb) {
    pb->fillRect(getRect(), pixel(pb, getStyle()->background));
    WLayout::paint(pb);
  }

}
