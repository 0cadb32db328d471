#ifndef LIB2_WVW_WSLIDER2D_H
#define LIB2_WVW_WSLIDER2D_H

#include "lib2/wvw/Widget.h"

namespace wvw {

  // A thumb dragged over an area in two dimensions. The value lies within
  // 0 .. maximum on each axis; the thumb shows the page's share of the
  // range and is at least 8 pixels.
  class WSlider2D : public Widget {
  public:
    WSlider2D();

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool pointerLeave(Widget* w) override;
    bool valueChanged(Widget* w) override;
    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return rfb::Point(1, 1); }
    bool canTakeFocus() override { return false; }

    void setValue(int x, int y);
    void setMaximum(int x, int y);
    void setPageSize(int x, int y);
    rfb::Point thumbOffset();
    rfb::Rect thumbRect();

    rfb::Point getValue() const { return value; }
    rfb::Point getMaximum() const { return maximum; }
    rfb::Point getPageSize() const { return page; }
    rfb::Point getThumbSize() const { return thumb; }
    bool isDragging() const { return dragging; }

    // Halves away from zero; 0 for a zero divisor.
    static int roundDiv(long long numerator, long long divisor);

    bool invertedY = false;

  protected:
    void updateThumb();
    // The thumb's gradient for the dragging and enabled states.
    void paintThumbFace(rfb::FullFramePixelBuffer* pb, const rfb::Rect& r);

    rfb::Point maximum, value, page, thumb, dragOffset;
    bool dragging = false;
  };

}

#endif
