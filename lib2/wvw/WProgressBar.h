#ifndef LIB2_WVW_WPROGRESSBAR_H
#define LIB2_WVW_WPROGRESSBAR_H

#include "lib2/wvw/Widget.h"

namespace wvw {

  // A bar filled to value / maximum of its width.
  class WProgressBar : public Widget {
  public:
    explicit WProgressBar(int maximum) : maximum(maximum) {}

    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return rfb::Point(); }
    bool canTakeFocus() override { return false; }

    // maximum -1 keeps the maximum.
    void setValue(int value, int maximum = -1);
    // The filled width; nothing while the maximum is not positive.
    int filledWidth() const;

    int getValue() const { return value; }
    int getMaximum() const { return maximum; }

  private:
    int value = 0;
    int maximum;
  };

}

#endif
