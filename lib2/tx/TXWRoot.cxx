#include "lib2/tx/TXWRoot.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWPopup.h"
#include "lib2/wvw/Widget.h"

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
      return;
    }
    if (!popup) return;
    if (pointerGrabWindow == popup) popup->grabInput(false);
    popups.erase(widget);
  }

}
