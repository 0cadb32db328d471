/*
 * Shows an embedded label as the bevel button's content. The destructor takes it out first,
 * because the label member is destroyed before the base class.
 */
#include "lib2/wvw/WLabelButton.h"

#include <algorithm>

namespace wvw {

  WLabelButton::WLabelButton(const char* text, bool focusable)
    : WBevelButton(focusable), label(text, 0) {
    label.setMargin(0);
    label.setTransparent(true);
    label.setAlignment(1, 1);
    setContent(&label);
  }

  WLabelButton::~WLabelButton() { setContent(nullptr); }

  rfb::Point WLabelButton::getPreferredSize() {
    rfb::Point p = WBevelButton::getPreferredSize();
    return rfb::Point(std::max(60, p.x), p.y);
  }

}
