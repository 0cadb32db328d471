#ifndef LIB2_WVW_WCHOICEBUTTON_H
#define LIB2_WVW_WCHOICEBUTTON_H

#include "lib2/wvw/WArrowButton.h"

namespace wvw {

  class WMenu;

  // The arrow of a choice. While the menu is open every key goes to the
  // choice, Return and Space too; a key released after the menu opened
  // does not open it again.
  class WChoiceButton : public WArrowButton {
  public:
    explicit WChoiceButton(WMenu* menu) : WArrowButton(WArrow::Down), menu(menu) {}

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;

  private:
    WMenu* menu;
    bool menuWasClosed = false;
  };

}

#endif
