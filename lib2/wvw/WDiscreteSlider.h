#ifndef LIB2_WVW_WDISCRETESLIDER_H
#define LIB2_WVW_WDISCRETESLIDER_H

#include "lib2/wvw/WSlider.h"

namespace wvw {

  // A stepped slider on a track with a tick per value, moved by the arrow
  // keys.
  class WDiscreteSlider : public WSlider {
  public:
    explicit WDiscreteSlider(bool horizontal);

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool enabledChanged(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override { return enabled && visible; }

    // Where the tick of value i - minimum lies along the axis.
    int tickPosition(int i);
  };

}

#endif
