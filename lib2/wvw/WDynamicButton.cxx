/*
 * Turns pointer and button events into one of three states and shows the child widget for it.
 * showState alone decides which child is visible, while enabling and resizing are passed to every
 * child that is set. The destructor still unhooks the children, so they must outlive the button or
 * be cleared before it goes.
 */
#include "lib2/wvw/WDynamicButton.h"

#include "lib1/plat/Exception.h"

#include <algorithm>

namespace wvw {

  namespace {
    // Guards the index into stateWidgets; anything outside 0 to 2 ends in fatalError.
    void checkState(int state) {
      if (state >= 0 && state < WDynamicButton::NumStates) return;
      plat::fatalError(plat::AssertionFail("state < NumStates", __FILE__, __LINE__)
                         .addDetail("Unknown button state: %d", state));
    }
  }

  WDynamicButton::~WDynamicButton() {
    for (Widget* w : stateWidgets)
      if (w) removeChild(w);
  }

  void WDynamicButton::setStateWidget(int s, Widget* widget) {
    checkState(s);
    if (stateWidgets[s]) removeChild(stateWidgets[s]);
    stateWidgets[s] = widget;
    if (!widget) return;
    addChild(widget);
    widget->setSize(width(), height());
    showState();
  }

  void WDynamicButton::setState(int s) {
    checkState(s);
    if (s == state) return;
    state = s;
    showState();
  }

  // state itself is left alone, so getState still answers 2 when the hover widget stands in. With
  // only widget 0 set, state 2 goes straight to 0; if that is missing too, no child is visible.
  void WDynamicButton::showState() {
    int shown = state;
    if (!stateWidgets[shown] && shown == 2) shown = stateWidgets[1] ? 1 : 0;
    if (!stateWidgets[shown] && shown == 1) shown = 0;
    for (int i = 0; i < NumStates; i++)
      if (stateWidgets[i]) stateWidgets[i]->setVisible(i == shown);
  }

  bool WDynamicButton::pointerMove(const rfb::Point& pos, Widget* w) {
    // Only the normal state changes here, so moving while pressed keeps 2.
    if (w == this && state == 0) setState(1);
    return Widget::pointerMove(pos, w);
  }

  bool WDynamicButton::pointerLeave(Widget* w) {
    if (w == this && state != 0) setState(0);
    return Widget::pointerLeave(w);
  }

  bool WDynamicButton::buttonDown(int button, Widget* w) {
    if (w == this && state != 2) setState(2);
    return WButton::buttonDown(button, w);
  }

  bool WDynamicButton::buttonUp(int button, Widget* w) {
    // Release goes back to hover; pointerLeave is what returns to normal.
    if (w == this && state == 2) setState(1);
    return WButton::buttonUp(button, w);
  }

  bool WDynamicButton::enabledChanged(Widget* w) {
    if (w == this)
      for (Widget* s : stateWidgets)
        if (s) s->setEnabled(enabled);
    return WButton::enabledChanged(w);
  }

  bool WDynamicButton::resized(Widget* w) {
    if (w == this)
      for (Widget* s : stateWidgets)
        if (s) s->setSize(width(), height());
    return WButton::resized(w);
  }

  // Width and height are maximised separately, so 10 x 30 and 20 x 5 give 20 x 30 and each state
  // fits.
  rfb::Point WDynamicButton::getPreferredSize() {
    rfb::Point p;
    for (Widget* s : stateWidgets) {
      if (!s) continue;
      rfb::Point q = s->getPreferredSize();
      p = rfb::Point(std::max(p.x, q.x), std::max(p.y, q.y));
    }
    return p;
  }

}
