/*
 * Maps a clamped value on two axes to the position of a draggable thumb, and a dragged thumb back
 * to a value. Page clicks, drags and a new maximum all go through setValue, which clamps, stores
 * and then calls valueChanged, where the repaint is requested. The thumb size is cached, so a
 * change of widget size, maximum or page must run updateThumb before thumbOffset and pointerMove
 * rely on it.
 */
#include "lib2/wvw/WSlider2D.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Rgb.h"

#include <algorithm>

namespace wvw {

  WSlider2D::WSlider2D() { setPageSize(1, 1); }

  // Half the divisor is added away from zero before the truncating division: 7 / 2 becomes 8 / 2 =
  // 4, and -7 / 2 becomes -8 / 2 = -4.
  int WSlider2D::roundDiv(long long n, long long d) {
    if (d == 0) return 0;
    long long half = d / 2;
    n += (n < 0) == (d < 0) ? half : -half;
    return static_cast<int>(n / d);
  }

  void WSlider2D::setValue(int x, int y) {
    rfb::Point v(std::max(0, std::min(x, std::max(0, maximum.x))),
                 std::max(0, std::min(y, std::max(0, maximum.y))));
    if (v == value) return;
    value = v;
    valueChanged(this);
  }

  void WSlider2D::setMaximum(int x, int y) {
    // Stored as given, even when negative, as from a WTable with more room than rows; setValue
    // then treats the limit as 0.
    maximum = rfb::Point(x, y);
    updateThumb();
    setValue(value.x, value.y);
  }

  void WSlider2D::setPageSize(int x, int y) {
    page = rfb::Point(std::max(1, x), std::max(1, y));
    updateThumb();
    invalidate();
  }

  void WSlider2D::updateThumb() {
    auto size = [](int extent, int max, int pg) {
      if (max + pg == 0) return 8;
      // Extent 200, maximum 90 and page 10 give 10 * 200 / 100 = 20 pixels; an extent under 8 wins
      // over the minimum.
      return std::min(extent, std::max(8, roundDiv(static_cast<long long>(pg) * extent, max + pg)));
    };
    thumb = rfb::Point(size(width(), maximum.x, page.x), size(height(), maximum.y, page.y));
  }

  rfb::Point WSlider2D::thumbOffset() {
    // The value is scaled to the free travel: height 100, thumb 20, maximum 40 and value 10 give
    // 80 * 10 / 40 = 20, or 60 when inverted.
    int x = maximum.x == 0 ? 0
                           : roundDiv(static_cast<long long>(width() - thumb.x) * value.x, maximum.x);
    int y = maximum.y == 0 ? 0
                           : roundDiv(static_cast<long long>(height() - thumb.y) * value.y, maximum.y);
    if (invertedY) y = height() - y - thumb.y;
    return rfb::Point(x, y);
  }

  rfb::Rect WSlider2D::thumbRect() {
    rfb::Point o = thumbOffset();
    return rfb::Rect(o, o + thumb);
  }

  bool WSlider2D::buttonDown(int button, Widget* w) {
    if (w == this && button == 0) {
      rfb::Point p = lastPointer;
      rfb::Rect t = thumbRect();
      if (t.contains(p)) {
        dragging = true;
        // Remembers where the thumb was gripped, so that it does not jump to the pointer on the
        // first move.
        dragOffset = p - t.tl;
        invalidate();
      } else {
        int dx = p.x < t.tl.x ? -page.x : p.x >= t.br.x ? page.x : 0;
        int dy;
        if (invertedY) dy = p.y <= t.tl.y ? page.y : p.y > t.br.y ? -page.y : 0;
        else dy = p.y < t.tl.y ? -page.y : p.y >= t.br.y ? page.y : 0;
        setValue(value.x + dx, value.y + dy);
      }
    }
    return Widget::buttonDown(button, w);
  }

  bool WSlider2D::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this && dragging) {
      // The inverse of thumbOffset; positions beyond the ends are left for setValue to clamp.
      int ax = pos.x - dragOffset.x;
      int ay = pos.y - dragOffset.y;
      if (invertedY) ay = height() - ay - thumb.y;
      int vx = width() == thumb.x
                 ? 0 : roundDiv(static_cast<long long>(ax) * maximum.x, width() - thumb.x);
      int vy = height() == thumb.y
                 ? 0 : roundDiv(static_cast<long long>(ay) * maximum.y, height() - thumb.y);
      setValue(vx, vy);
    }
    return Widget::pointerMove(pos, w);
  }

  bool WSlider2D::buttonUp(int button, Widget* w) {
    if (w == this && button == 0) {
      dragging = false;
      invalidate();
    }
    return Widget::buttonUp(button, w);
  }

  bool WSlider2D::pointerLeave(Widget* w) {
    if (w == this) {
      dragging = false;
      invalidate();
    }
    return Widget::pointerLeave(w);
  }

  bool WSlider2D::valueChanged(Widget* w) {
    if (w == this) invalidate();
    return Widget::valueChanged(w);
  }

  bool WSlider2D::resized(Widget* w) {
    if (w == this) updateThumb();
    return Widget::resized(w);
  }

  void WSlider2D::paintThumbFace(rfb::FullFramePixelBuffer* pb, const rfb::Rect& r) {
    rfb::Rect face(r.tl.x + 2, r.tl.y + 2, r.br.x - 2, r.br.y - 2);
    if (!enabled) pb->fillRect(face, pixel(pb, Colour::lightGrey));
    else if (dragging) pb->fillGradient(face, Colour::grey.rgb(), Colour::lightGrey.rgb());
    else pb->fillGradient(face, Colour::paleGrey.rgb(), Colour::grey.rgb());
  }

  void WSlider2D::paint(rfb::FullFramePixelBuffer* pb) {
    rfb::Rect t = thumbRect();
    paintThumbFace(pb, t);
    paintBevel(pb, t, dragging, false);
  }

}
