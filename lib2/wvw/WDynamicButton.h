#ifndef LIB2_WVW_WDYNAMICBUTTON_H
#define LIB2_WVW_WDYNAMICBUTTON_H

#include "lib2/wvw/WButton.h"

namespace wvw {

  // A button showing one of three widgets of its owner: 0 normal, 1 under
  // the pointer, 2 pressed. A missing one falls back to hover, then normal.
  class WDynamicButton : public WButton {
  public:
    enum { NumStates = 3 };

    explicit WDynamicButton(bool focusable) : WButton(focusable) {}
    ~WDynamicButton() override;

    bool pointerMove(const rfb::Point& pos, Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool pointerLeave(Widget* w) override;
    bool enabledChanged(Widget* w) override;
    bool resized(Widget* w) override;
    rfb::Point getPreferredSize() override;

    void setStateWidget(int state, Widget* widget);
    void setState(int state);
    int getState() const { return state; }

  private:
    void showState();

    Widget* stateWidgets[NumStates] = {nullptr, nullptr, nullptr};  // not owned
    int state = 0;
  };

}

#endif
