/*
 * Joins a bevel button and an arrow that it owns as a member.
 */
#ifndef LIB2_WVW_WARROWBUTTON_H
#define LIB2_WVW_WARROWBUTTON_H

#include "lib2/wvw/WArrow.h"
#include "lib2/wvw/WBevelButton.h"

namespace wvw {

  // A focusable bevel button showing a drawn arrow.
  class WArrowButton : public WBevelButton {
  public:
    explicit WArrowButton(int direction) : WBevelButton(true), arrow(direction) {
      setContent(&arrow);
    }
    // The arrow is destroyed before the base class, so it is detached while both still exist.
    ~WArrowButton() override { setContent(nullptr); }

    WArrow* getArrow() { return &arrow; }

  private:
    WArrow arrow;
  };

}

#endif
