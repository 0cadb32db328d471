#ifndef LIB2_WVW_WICONBUTTON_H
#define LIB2_WVW_WICONBUTTON_H

#include "lib2/wvw/WBevelButton.h"
#include "lib2/wvw/WIcon.h"

namespace wvw {

  // A bevel button showing a 1-bit icon, such as a scrollbar arrow.
  class WIconButton : public WBevelButton {
  public:
    WIconButton(const uint8_t* bitmap, const rfb::Point& size)
      : WBevelButton(true), icon(bitmap, size) {
      setContent(&icon);
    }
    ~WIconButton() override { setContent(nullptr); }

  private:
    WIcon icon;
  };

}

#endif
