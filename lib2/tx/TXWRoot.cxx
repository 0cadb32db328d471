/*
 * Shows widgets as popups, each in a host window that lives from the first show to the hide. A
 * show that asks for a grab tries pointer and keyboard at once and remembers the widget; a timer
 * goes on trying for the keyboard. Hiding forgets that wish before it destroys the window, so
 * neither the timer nor the outside-press check finds the popup again.
 */
#include "lib2/tx/TXWRoot.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWPopup.h"
#include "lib2/wvw/Widget.h"

#include <vector>

namespace tx {

  TXWRoot* TXWRoot::instance() {
    static TXWRoot* root = new TXWRoot;  // popups may outlive static destruction order
    return root;
  }

  TXWRoot::~TXWRoot() {}

  rfb::Rect TXWRoot::getScreenRect() {
    int screen = DefaultScreen(toolkitDisplay);
    return rfb::Rect(0, 0, DisplayWidth(toolkitDisplay, screen),
                     DisplayHeight(toolkitDisplay, screen));
  }

  TXWPopup* TXWRoot::popupOf(wvw::Widget* widget) {
    auto i = popups.find(widget);
    return i == popups.end() ? nullptr : i->second.get();
  }

  void TXWRoot::showPopup(wvw::Widget* widget, bool show, bool grab, const rfb::Point& position) {
    TXWPopup* popup = popupOf(widget);
    if (show) {
      if (!popup) {
        popup = new TXWPopup(widget);
        popups[widget].reset(popup);
      }
      popup->resize(widget->width(), widget->height());
      XMoveWindow(toolkitDisplay, popup->xWindow, position.x, position.y);
      popup->setVisible(true);
      if (grab && pointerGrabWindow != popup) popup->grabInput(true, None);
      if (grab) wantGrab.insert(widget);
      // Another client holding the keyboard this instant must not leave the
      // popup without it for good.
      if (grab && keyboardGrabWindow != popup && !keyboardRetry.isRunning())
        keyboardRetry.start(keyboardRetryMs);
      return;
    }
    wantGrab.erase(widget);
    if (!popup) return;
    if (pointerGrabWindow == popup) popup->grabInput(false);
    popups.erase(widget);
  }

  bool TXWRoot::timerExpired(plat::Timer*) {
    bool missing = false;
    for (wvw::Widget* widget : wantGrab) {
      TXWPopup* popup = popupOf(widget);
      // Another popup of this program may have the keyboard: it is not taken away, but this one
      // still counts as missing.
      if (!popup || keyboardGrabWindow == popup) continue;
      if (!keyboardGrabWindow) popup->grabKeyboard(true);
      missing |= keyboardGrabWindow != popup;
    }
    return missing;
  }

  void TXWRoot::closePopup(wvw::Widget* widget) {
    showPopup(widget, false, false, rfb::Point(0, 0));
    widget->setVisible(false);
  }

  bool TXWRoot::pressOutside(TXWindow* window) {
    std::vector<wvw::Widget*> outside;
    for (wvw::Widget* widget : wantGrab) {
      TXWPopup* popup = popupOf(widget);
      // A press in one grabbing popup leaves the others open too, so nothing is closed before the
      // whole set has been looked through.
      if (popup == window) return false;
      if (popup) outside.push_back(widget);
    }
    // closePopup erases from wantGrab, which would break a loop running over that set; hence the
    // copy.
    for (wvw::Widget* widget : outside) closePopup(widget);
    return !outside.empty();
  }

}
