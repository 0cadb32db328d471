#ifndef LIB2_WVW_WSLIDER_H
#define LIB2_WVW_WSLIDER_H

#include "lib2/wvw/WSlider2D.h"

namespace wvw {

  // A slider along one axis, x when horizontal; the user sees
  // minimum + value.
  class WSlider : public WSlider2D {
  public:
    explicit WSlider(bool horizontal) : horizontal(horizontal) {}

    // The value on the slider's own axis.
    int getPosition() const { return horizontal ? value.x : value.y; }
    void setPosition(int p) { setValue(horizontal ? p : 0, horizontal ? 0 : p); }
    int getAxisMaximum() const { return horizontal ? maximum.x : maximum.y; }

    int minimum = 0;
    bool horizontal;
  };

}

#endif
