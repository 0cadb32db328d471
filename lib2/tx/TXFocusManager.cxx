/*
 * Keeps track of which child should have the keyboard and moves the X focus to that child's
 * window. setWindow must come first, since it puts the manager in front of the window's handler;
 * events then pass through handleEvent, which sends stray keys to the current child and hands the
 * rest on.
 */
#include "lib2/tx/TXFocusManager.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"

namespace tx {

  void TXFocusManager::setWindow(TXWindow* w) {
    window = w;
    chained = window->setEventHandler(this);
    // Keys typed while the focus is on the top-level itself and the pointer
    // is outside it (over a popup not yet holding the keyboard, say) would
    // otherwise reach no window of ours.
    window->addEventMask(KeyPressMask | KeyReleaseMask);
  }

  void TXFocusManager::setDefaultChild(Child* child) {
    defaultChild = child;
    if (!currentChild) currentChild = child;
  }

  // Only the current child can give the focus back, and canLoseFocus is asked only when another
  // child takes it.
  void TXFocusManager::setFocusChild(Child* child, bool take) {
    if (take) {
      if (child == currentChild) return;
      if (currentChild && !currentChild->canLoseFocus()) return;
    } else {
      if (child != currentChild || child == defaultChild) return;
      child = defaultChild;
    }
    // Without the application's focus the choice is just recorded; focusCurrent applies it later.
    if (child && appHasFocus()) {
      if (TXWindow* w = child->getFocusWindow()) w->setInputFocus(CurrentTime);
    }
    currentChild = child;
  }

  void TXFocusManager::focusCurrent(Time time) {
    if (!currentChild) return;
    if (TXWindow* w = currentChild->getFocusWindow()) w->setInputFocus(time);
  }

  void TXFocusManager::handleEvent(TXWindow* w, XEvent* event) {
    if (w == window && (event->type == KeyPress || event->type == KeyRelease) && currentChild) {
      TXWindow* target = currentChild->getFocusWindow();
      if (target && target != window) {
        // The event is readdressed to the child's window and does not reach the chained handler.
        event->xkey.window = target->xWindow;
        target->handleXEvent(event, nullptr);
        return;
      }
    }
    if (w == window) {
      if (event->type == FocusIn && event->xfocus.mode == NotifyGrab)
        focusCurrent(CurrentTime);
      else if (event->type == ClientMessage && event->xclient.message_type == atomWmProtocols() &&
               static_cast<Atom>(event->xclient.data.l[0]) == atomWmTakeFocus())
        focusCurrent(event->xclient.data.l[1]);
    }
    if (chained) chained->handleEvent(w, event);
  }

}
