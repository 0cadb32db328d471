/*
 * Joins two arrow buttons and a slider into one bar, with the slider holding the position. An
 * activated arrow moves it by one step, while a change of an arrow's state starts the repeat
 * timer, which goes on stepping as long as the arrow is held.
 */
#include "lib2/wvw/WScrollbar.h"

#include "lib2/rfb/FullFramePixelBuffer.h"

#include <algorithm>

namespace wvw {

  namespace {
    const uint8_t leftIcon[8] = {0x04, 0x0c, 0x1c, 0x3c, 0x3c, 0x1c, 0x0c, 0x04};
    const uint8_t rightIcon[8] = {0x20, 0x30, 0x38, 0x3c, 0x3c, 0x38, 0x30, 0x20};
    const uint8_t upIcon[8] = {0x00, 0x00, 0x18, 0x3c, 0x7e, 0xff, 0x00, 0x00};
    const uint8_t downIcon[8] = {0x00, 0x00, 0xff, 0x7e, 0x3c, 0x18, 0x00, 0x00};
    const rfb::Point iconSize(8, 8);
  }

  WScrollbar::WScrollbar(bool h, int s)
    : WLayout(true), horizontal(h), step(s), decrementButton(h ? leftIcon : upIcon, iconSize),
      slider(h), incrementButton(h ? rightIcon : downIcon, iconSize), repeatTimer(this) {
    addChild(&decrementButton);
    addChild(&slider);
    addChild(&incrementButton);
  }

  WScrollbar::~WScrollbar() {
    // The timer calls back into this object, so it stops before the parts it uses are taken away.
    repeatTimer.stop();
    removeChild(&incrementButton);
    removeChild(&slider);
    removeChild(&decrementButton);
  }

  bool WScrollbar::resized(Widget* w) {
    if (w == this) {
      // The arrows are squares as wide as the bar is thick, and the slider gets the rest: a
      // vertical bar of 16 by 100 has its slider from 16 to 84.
      int t = horizontal ? height() : width();
      setChildRect(&decrementButton, rfb::Rect(0, 0, t, t));
      setChildRect(&slider, horizontal ? rfb::Rect(t, 0, width() - t, height())
                                       : rfb::Rect(0, t, width(), height() - t));
      setChildRect(&incrementButton, rfb::Rect(width() - t, height() - t, width(), height()));
    }
    return WLayout::resized(w);
  }

  void WScrollbar::paint(rfb::FullFramePixelBuffer* pb) {
    pb->fillRect(getRect(), pixel(pb, Colour::grey));
    WLayout::paint(pb);
  }

  bool WScrollbar::activated(Widget* w) {
    if (w == &incrementButton) slider.setPosition(slider.getPosition() + step);
    else if (w == &decrementButton) slider.setPosition(slider.getPosition() - step);
    return WLayout::activated(w);
  }

  bool WScrollbar::valueChanged(Widget* w) {
    // Press and release are not told apart here; after a release timerExpired finds no pressed
    // arrow and lets the repeat end.
    if (w == &incrementButton || w == &decrementButton) repeatTimer.start(300);
    return WLayout::valueChanged(w);
  }

  bool WScrollbar::timerExpired(plat::Timer* timer) {
    if (incrementButton.isPressed()) slider.setPosition(slider.getPosition() + step);
    if (decrementButton.isPressed()) slider.setPosition(slider.getPosition() - step);
    // Each wait is four fifths of the last, but at least 100 ms: 300, 240, 192, 153, 122, then
    // 100.
    if (incrementButton.isPressed() || decrementButton.isPressed())
      timer->start(std::max(100, timer->getInterval() * 4 / 5));
    return false;
  }

}
