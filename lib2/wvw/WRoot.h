#ifndef LIB2_WVW_WROOT_H
#define LIB2_WVW_WROOT_H

#include "lib2/rfb/Rect.h"

namespace wvw {

  class Widget;

  // The screen as a widget tree sees it: where popups may go and how they
  // are shown.
  class WRoot {
  public:
    virtual ~WRoot() {}
    virtual rfb::Rect getScreenRect() = 0;
    virtual void showPopup(Widget* widget, bool show, bool grab, const rfb::Point& position) = 0;
  };

}

#endif
