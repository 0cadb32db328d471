/*
 * Draws a bar split at filledWidth, and each setValue repaints it and reports valueChanged, even
 * if the value is the same.
 */
#include "lib2/wvw/WProgressBar.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  void WProgressBar::setValue(int v, int max) {
    value = v;
    if (max != -1) maximum = max;
    invalidate();
    valueChanged(this);
  }

  int WProgressBar::filledWidth() const {
    if (maximum <= 0) return 0;
    // Multiplies in long long, since width times value can exceed an int; 3 of 8 on a width of 200
    // gives 75.
    return static_cast<int>(static_cast<long long>(width()) * value / maximum);
  }

  void WProgressBar::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    int f = filledWidth();
    pb->fillRect(rfb::Rect(0, 0, f, height()), pixel(pb, enabled ? s->text : s->disabledText));
    pb->fillRect(rfb::Rect(f, 0, width(), height()), pixel(pb, s->background));
  }

}
