#include "lib2/tx/TXDialog.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"

namespace tx {

  TXDialog::TXDialog(TXDialog* parent, const char* name, bool centre_)
    : TXWParent(nullptr), centre(centre_), parentDialog(parent) {
    setWidget(&canvas);
    if (parentDialog) XSetTransientForHint(toolkitDisplay, xWindow, parentDialog->xWindow);
    setWMProperties(name, this);
  }

  TXDialog::~TXDialog() { setWidget(nullptr); }

  void TXDialog::deleteWindow(TXWindow*) { endDialog(false); }

  void TXDialog::setOwner(TXWindow* window) {
    owner = window;
    if (window) XSetTransientForHint(toolkitDisplay, xWindow, window->xWindow);
  }

  void TXDialog::show() {
    done = result = false;
    initDialog();
    setVisible(true);
  }

  bool TXDialog::runModal() {
    done = result = false;
    // Timers running before the dialog wait for it; those started during
    // it stop with it.
    plat::TimerManager timers(true);
    initDialog();
    setVisible(true);
    addModalWindow(this);
    for (;;) {
      handleXEvents();
      if (done) break;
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
