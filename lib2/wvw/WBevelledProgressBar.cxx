/*
 * Keeps the bar 3 pixels inside the widget on every resize and paints the bevel after the base
 * class, so the frame lies on top.
 */
#include "lib2/wvw/WBevelledProgressBar.h"

namespace wvw {

  WBevelledProgressBar::WBevelledProgressBar(int maximum) : WLayout(true), bar(maximum) {
    addChild(&bar);
  }

  WBevelledProgressBar::~WBevelledProgressBar() { removeChild(&bar); }

  bool WBevelledProgressBar::resized(Widget* w) {
    if (w == this) setChildRect(&bar, rfb::Rect(3, 3, width() - 3, height() - 3));
    return WLayout::resized(w);
  }

  void WBevelledProgressBar::paint(rfb::FullFramePixelBuffer* pb) {
    WLayout::paint(pb);
    paintBevel(pb, getRect(), true, false);
  }

}
