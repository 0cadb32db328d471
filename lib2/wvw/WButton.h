#ifndef LIB2_WVW_WBUTTON_H
#define LIB2_WVW_WBUTTON_H

#include "lib2/wvw/WLayout.h"

namespace wvw {

  // Press and activation shared by buttons, check boxes and menu entries:
  // a completed press is the activated event, every change of the pressed
  // state valueChanged. Pointer input stays with the button, never its
  // content.
  class WButton : public WLayout {
  public:
    explicit WButton(bool focusable) : WLayout(false), focusable(focusable) {}

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool enabledChanged(Widget* w) override;
    bool canTakeFocus() override;
    virtual void setContent(Widget* widget);

    // Whether the state changed.
    bool setPressed(bool pressed);
    bool isPressed() const { return pressed; }
    Widget* getContent() const { return content; }

  protected:
    Widget* content = nullptr;  // not owned
    bool pressed = false;
    bool focusable;
  };

}

#endif
