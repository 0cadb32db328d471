#ifndef LIB2_TX_TXEVENTHANDLER_H
#define LIB2_TX_TXEVENTHANDLER_H

#include <X11/Xlib.h>

class TXWindow;

// Receives X events. The window is the toolkit window the event belongs
// to, or null when it belongs to none (always null for root handlers).
class TXEventHandler {
public:
  virtual ~TXEventHandler() {}
  virtual void handleEvent(TXWindow* window, XEvent* event) = 0;
  // Under a grab that passes presses on (TXWindow::grabPointer): whether
  // this press outside the window goes on to where it lands, asked before
  // handleEvent sees it.
  virtual bool passPressOn(TXWindow*, const XEvent*) { return true; }
};

#endif
