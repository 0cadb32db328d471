/*
 * Steps and draws a slider with one tick per value. The arrow keys along its axis move the
 * position by one, and other input goes on to WSlider. paint sets thumb from the current size
 * first, because the track, the thumb and tickPosition are all worked out from it.
 */
#include "lib2/wvw/WDiscreteSlider.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace wvw {

  namespace {
    const unsigned XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54;
  }

  WDiscreteSlider::WDiscreteSlider(bool h) : WSlider(h) { invertedY = !h; }

  bool WDiscreteSlider::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (w == this && down) {
      int step = 0;
      // Only the keys of the slider's own axis give a step; the other two stay 0 and fall through
      // to WSlider.
      if (horizontal) step = keysym == XK_Right ? 1 : keysym == XK_Left ? -1 : 0;
      else step = keysym == XK_Up ? 1 : keysym == XK_Down ? -1 : 0;
      if (step) {
        setPosition(getPosition() + step);
        return true;
      }
    }
    return WSlider::keyEvent(keysym, down, w);
  }

  bool WDiscreteSlider::focusChanged(bool backwards, Widget* w) {
    if (w == this) invalidate();
    return WSlider::focusChanged(backwards, w);
  }

  bool WDiscreteSlider::enabledChanged(Widget* w) {
    if (w == this) invalidate();
    return WSlider::enabledChanged(w);
  }

  rfb::Point WDiscreteSlider::getPreferredSize() {
    return horizontal ? rfb::Point(10, 26) : rfb::Point(26, 10);
  }

  // i is the value itself, counted from minimum. With an extent of 100, a minimum of 5 and an axis
  // maximum of 4, value 6 lies at 100 * 1 / 4 = 25. The product is widened so that it can't
  // overflow an int, and a range of one value gives 0 instead of a division by zero.
  int WDiscreteSlider::tickPosition(int i) {
    int max = getAxisMaximum();
    int extent = horizontal ? width() - thumb.x : height() - thumb.y;
    return max == 0 ? 0 : roundDiv(static_cast<long long>(extent) * (i - minimum), max);
  }

  void WDiscreteSlider::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    thumb = horizontal ? rfb::Point(11, std::min(20, height())) : rfb::Point(std::min(20, width()), 11);
    // The track is 6 pixels thick and centred across the thumb: a thumb 20 high puts it from 7 to
    // 13.
    rfb::Rect track = horizontal
                        ? rfb::Rect(0, (thumb.y - 6) / 2, width(), (thumb.y - 6) / 2 + 6)
                        : rfb::Rect((thumb.x - 6) / 2, 0, (thumb.x - 6) / 2 + 6, height());
    if (enabled)
      pb->fillRect(rfb::Rect(track.tl.x + 1, track.tl.y + 1, track.br.x - 1, track.br.y - 1),
                   pixel(pb, s->fieldBackground));
    paintBevel(pb, track, true, false);
    rfb::Rect t = thumbRect();
    paintThumbFace(pb, t);
    paintBevel(pb, t, !dragging, false);
    if (hasFocus()) pb->drawRoundedRect(t, 3, pixel(pb, s->outline));
    uint32_t dark = pixel(pb, s->bevelDark);
    for (int i = minimum; i <= minimum + getAxisMaximum(); i++) {
      int p = tickPosition(i);
      // Half the thumb's length is added so that a tick marks the thumb's middle, not its edge: 5
      // pixels for a thumb of 11.
      if (horizontal)
        pb->fillRect(rfb::Rect(p + thumb.x / 2, thumb.y + 2, p + thumb.x / 2 + 1, thumb.y + 8), dark);
      else
        pb->fillRect(rfb::Rect(thumb.x + 2, p + thumb.y / 2, thumb.x + 8, p + thumb.y / 2 + 1), dark);
    }
  }

}
