/*
 * Paints a bitmap centred in the widget, its colour chosen by the enabled state, which is why a
 * change of that state asks for a repaint.
 */
#include "lib2/wvw/WIcon.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  bool WIcon::enabledChanged(Widget* w) {
    if (w == this) invalidate();
    return Widget::enabledChanged(w);
  }

  void WIcon::paint(rfb::FullFramePixelBuffer* pb) {
    Style* style = getStyle();
    rfb::Point at((width() - size.x) / 2, (height() - size.y) / 2);
    pb->fillBitmap(rfb::Rect(at, at + size), pixel(pb, enabled ? style->text : style->disabledText),
                   bitmap);
  }

}
