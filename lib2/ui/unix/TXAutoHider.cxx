#include "lib2/ui/unix/TXAutoHider.h"

#include "lib1/plat/Exception.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"

namespace ui {

  TXAutoHider::TXAutoHider(int edge, int visiblePart, AutoHider::Callback* callback)
    : AutoHider(edge, visiblePart, callback) {
    setWidget(this);
  }

  // The windows outlive the hider: they get back the handlers they had
  // before it came.
  TXAutoHider::~TXAutoHider() {
    if (win) win->setEventHandler(winHandler);
    if (parent) parent->setEventHandler(parentHandler);
    animationTimer.stop();
    hideTimer.stop();
  }

  // The hider sees the panel's crossings first and passes them on to the
  // handler the window had.
  void TXAutoHider::setWindow(TXWindow* win_) {
    PLAT_ASSERT(win_);
    win = win_;
    winHandler = win->setEventHandler(this);
    win->addEventMask(EnterWindowMask | LeaveWindowMask);
  }

  // Entering the parent's own area is what sends the panel out.
  void TXAutoHider::setParent(TXWindow* parent_) {
    PLAT_ASSERT(parent_);
    if (parent_ == parent) return;
    // A second parent gives the first one its handler back.
    if (parent) parent->setEventHandler(parentHandler);
    parent = parent_;
    XReparentWindow(toolkitDisplay, win->xWindow, parent->xWindow, 0, 0);
    parentHandler = parent->setEventHandler(this);
    parent->addEventMask(EnterWindowMask | LeaveWindowMask);
    updatePosition();
  }

  void TXAutoHider::move(int x_, int y_) {
    x = x_;
    y = y_;
    XMoveWindow(toolkitDisplay, win->xWindow, x, y);
  }

  void TXAutoHider::size(int* width, int* height) {
    *width = win ? win->width : 0;
    *height = win ? win->height : 0;
  }

  void TXAutoHider::parentSize(int* width, int* height) {
    *width = parent ? parent->width : 0;
    *height = parent ? parent->height : 0;
  }

  void TXAutoHider::handleEvent(TXWindow* window, XEvent* event) {
    if (window && window == win) {
      if (event->type == EnterNotify) {
        setShown(true);
      } else if (event->type == LeaveNotify && parent) {
        int px = x + event->xcrossing.x, py = y + event->xcrossing.y;
        bool intoParent = px >= 0 && px < parent->width && py >= 0 && py < parent->height;
        if (intoParent || hideOutwards) setShown(false);
      }
      if (winHandler) winHandler->handleEvent(window, event);
    } else if (window && window == parent) {
      if (event->type == EnterNotify && event->xcrossing.subwindow != win->xWindow &&
          !hideTimer.isRunning())
        setShown(false);
      if (parentHandler) parentHandler->handleEvent(window, event);
    }
  }

}
