/*
 * Thins out absolute pointer motion: while the timer runs, positions with unchanged buttons
 * overwrite one pending slot, and flush() passes the newest on.
 */
#include "libs/vwr/PointerRateLimit.h"

namespace vwr {

  PointerRateLimit::PointerRateLimit(rfb::InputHandler* next) : InputFilter(next), timer(this) {}

  PointerRateLimit::~PointerRateLimit() { timer.stop(); }

  void PointerRateLimit::pointerEvent(const rfb::Point& pos, int mask, bool relative) {
    if (!relative && mask == lastMask && timer.isRunning()) {
      pending = true;
      pendingPos = pos;
      return;
    }
    // The held position goes first, still with the old lastMask, so a click lands after the motion
    // that led to it.
    flush();
    lastMask = mask;
    forwardPointerEvent(pos, mask, relative);
    if (!relative && interval > 0) timer.start(interval);
  }

  bool PointerRateLimit::flush() {
    if (!pending) return false;
    pending = false;
    forwardPointerEvent(pendingPos, lastMask, false);
    return true;
  }

  bool PointerRateLimit::timerExpired(plat::Timer*) { return flush(); }

}
