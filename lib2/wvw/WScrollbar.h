#ifndef LIB2_WVW_WSCROLLBAR_H
#define LIB2_WVW_WSCROLLBAR_H

#include "lib1/plat/Timer.h"
#include "lib2/wvw/WIconButton.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WSlider.h"

namespace wvw {

  // Two arrow buttons around a slider. The position is the slider's value
  // on the bar's axis; a held arrow repeats its step ever faster, down to
  // every 100 ms.
  class WScrollbar : public WLayout, public plat::Timer::Callback {
  public:
    WScrollbar(bool horizontal, int step);
    ~WScrollbar() override;

    bool activated(Widget* w) override;
    bool valueChanged(Widget* w) override;
    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    bool timerExpired(plat::Timer* timer) override;

    WSlider* getSlider() { return &slider; }
    int getPosition() const { return slider.getPosition(); }
    void setPosition(int p) { slider.setPosition(p); }
    WIconButton* getDecrementButton() { return &decrementButton; }
    WIconButton* getIncrementButton() { return &incrementButton; }
    plat::Timer* getRepeatTimer() { return &repeatTimer; }

  private:
    bool horizontal;
    int step;
    WIconButton decrementButton;
    WSlider slider;
    WIconButton incrementButton;
    plat::Timer repeatTimer;
  };

}

#endif
