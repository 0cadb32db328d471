/*
 * Draws the triangle as a stack of one-pixel strips, centred in the largest square that fits the
 * widget. A change of margin or of the enabled state only invalidates, and the next paint works
 * out the geometry afresh.
 */
#include "lib2/wvw/WArrow.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace wvw {

  bool WArrow::enabledChanged(Widget* w) {
    if (w == this) invalidate();
    return Widget::enabledChanged(w);
  }

  void WArrow::setMargin(int m) {
    if (m == margin) return;
    margin = m;
    invalidate();
  }

  void WArrow::paint(rfb::FullFramePixelBuffer* pb) {
    int s = std::min(width(), height());
    int left = (width() - s) / 2, top = (height() - s) / 2;
    int L = left + margin, T = top + margin, R = left + s - margin, B = top + s - margin;
    int n = R - L;
    // At 16 by 16 with margin 2, n is 12, count 6 and q 3. Right then fills x 5 at full height 12
    // and ends at x 10 with height 2.
    int count = n / 2 + n % 2, q = n / 4;
    Style* style = getStyle();
    uint32_t p = pixel(pb, enabled ? style->text : style->disabledText);
    for (int i = 0; i < count; i++) {
      switch (direction) {
      case Right: pb->fillRect(rfb::Rect(L + q + i, T + i, L + q + i + 1, B - i), p); break;
      case Left: pb->fillRect(rfb::Rect(R - q - i - 1, T + i, R - q - i, B - i), p); break;
      case Up: pb->fillRect(rfb::Rect(L + i, B - q - i - 1, R - i, B - q - i), p); break;
      case Down: pb->fillRect(rfb::Rect(L + i, T + q + i, R - i, T + q + i + 1), p); break;
      }
    }
  }

}
