/*
 * Declares a triangle widget that has no press handling of its own and refuses focus, leaving both
 * to a button around it.
 */
#ifndef LIB2_WVW_WARROW_H
#define LIB2_WVW_WARROW_H

#include "lib2/wvw/Widget.h"

namespace wvw {

  // A filled triangle: the content of arrow buttons.
  class WArrow : public Widget {
  public:
    enum Direction { Left = 0, Right = 1, Up = 2, Down = 3 };
    explicit WArrow(int direction) : direction(direction) {}

    bool enabledChanged(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return rfb::Point(4, 4); }
    bool canTakeFocus() override { return false; }
    void setMargin(int margin);

  private:
    // Kept as an int; a value outside Direction paints nothing.
    int direction;
    int margin = 2;
  };

}

#endif
