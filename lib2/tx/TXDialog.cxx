#include "lib2/tx/TXDialog.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/wvw/Widget.h"

#include <X11/keysym.h>

namespace tx {

  TXDialog::TXDialog(TXDialog* parent, const char* name, bool centre_)
    : TXWParent(nullptr), centre(centre_), parentDialog(parent) {
    setWidget(&canvas);
    if (parentDialog) XSetTransientForHint(toolkitDisplay, xWindow, parentDialog->xWindow);
    setWMProperties(name, this);
  }

  TXDialog::~TXDialog() { setWidget(nullptr); }

  void TXDialog::deleteWindow(TXWindow*) { endDialog(false); }

  void TXDialog::setSpecialButtons(wvw::Widget* defaultButton_, wvw::Widget* cancelButton_) {
    defaultButton = defaultButton_;
    cancelButton = cancelButton_;
  }

  bool TXDialog::keyEvent(unsigned keysym, bool down, wvw::Widget*) {
    wvw::Widget* button = nullptr;
    if (keysym == XK_Return) button = defaultButton;
    else if (keysym == XK_Escape) button = cancelButton;
    else return false;
    if (keysym == XK_Return && !button) return false;
    if (button && !(button->isEnabled() && button->isVisible())) return false;
    // Only a key whose press was not taken either: Escape closing a menu
    // leaves the dialog open.
    if (down) {
      armedKey = keysym;
      return true;
    }
    if (armedKey != keysym) return false;
    armedKey = 0;
    if (button) button->activated(button);
    else deleteWindow(this);
    return true;
  }

  void TXDialog::setOwner(TXWindow* window) {
    owner = window;
    if (window) XSetTransientForHint(toolkitDisplay, xWindow, window->xWindow);
  }

  void TXDialog::show() {
    done = result = false;
    armedKey = 0;
    initDialog();
    setVisible(true);
  }

  bool TXDialog::runModal() {
    done = result = false;
    // Timers running before the dialog wait for it; those started during
    // it stop with it.
    plat::TimerManager timers(true);
    armedKey = 0;
    initDialog();
    setVisible(true);
    addModalWindow(this);
    for (;;) {
      handleXEvents();
      if (done || displayLost()) break;
      int timeout = timers.processTimers();
      if (timeout > 0) timeout++;  // so that the timer is due on waking
      // Events a timer's requests brought into the queue would not wake
      // the wait.
      if (XEventsQueued(toolkitDisplay, QueuedAfterFlush) > 0) continue;
      waitForXInput(timeout);
    }
    return result;
  }

  bool TXDialog::endDialog(bool r) {
    result = r;
    done = true;
    setVisible(false);
    if (callback) callback->dialogDone(this, r);
    return true;
  }

  void TXDialog::resize(int w, int h) {
    if (w == width && h == height) return;
    TXWindow::resize(w, h);
    if (centre) centreOnScreen();
  }

}
