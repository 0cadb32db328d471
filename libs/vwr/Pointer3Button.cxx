/*
 * Turns left and right pressed within 100 ms into a middle press for the next handler. An event
 * that leaves just one of the two down is held back under a timer, until a further button change,
 * movement beyond the slack or the timeout settles it. A chord lasts until both buttons are up.
 */
#include "libs/vwr/Pointer3Button.h"

#include "lib1/plat/LogWriter.h"

namespace vwr {

  static plat::LogWriter vlog("Pointer3Button");

  namespace {

    const int leftRight = 5;
    const int chordMs = 100;
    const int slack = 4;

    int toMiddle(int mask) {
      vlog.debug("active");
      // Other buttons survive: 13 becomes 10.
      return (mask & ~leftRight) | 2;
    }

  }

  Pointer3Button::Pointer3Button(rfb::InputHandler* next) : InputFilter(next), timer(this) {}

  Pointer3Button::~Pointer3Button() { timer.stop(); }

  void Pointer3Button::setEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    // With the timer stopped nothing else would send the held press, so it goes out here.
    if (timer.isRunning()) {
      timer.stop();
      passHeld();
    }
  }

  void Pointer3Button::passHeld() { forwardPointerEvent(heldPos, heldMask, heldRelative); }

  void Pointer3Button::pointerEvent(const rfb::Point& pos, int mask, bool relative) {
    if (!enabled) {
      forwardPointerEvent(pos, mask, relative);
      return;
    }
    int old = lastMask;
    lastMask = mask;

    if (((mask ^ old) & leftRight) == 0) {
      if (timer.isRunning()) {
        if (relative == heldRelative) {
          // Relative events add up as deltas: 3 then 2 makes 5, past the slack.
          movement = relative ? movement + pos : heldPos - pos;
          if (movement.x >= -slack && movement.x <= slack && movement.y >= -slack &&
              movement.y <= slack)
            return;
        }
        vlog.debug("stop timer (moved)");
        timer.stop();
        passHeld();
      }
    } else {
      int s = mask & leftRight;
      if (s == 1 || s == 4) {
        vlog.debug("start timer");
        timer.start(chordMs);
        heldPos = pos;
        heldMask = mask;
        heldRelative = relative;
        movement = rfb::Point();
        return;
      }
      // The second button within the time makes a chord, whose first press
      // merges into the middle button; a press that already went out (the
      // timer expired) does not start one.
      if (timer.isRunning()) {
        vlog.debug("stop timer (state)");
        timer.stop();
        // Mask 1 then 0 without a chord is a quick click: the held press goes out before the
        // release below.
        if ((s == leftRight) == emulating)
          passHeld();
        else
          emulating = s == leftRight;
      }
    }

    if ((mask & leftRight) == 0) emulating = false;
    if (emulating) mask = toMiddle(mask);
    forwardPointerEvent(pos, mask, relative);
  }

  bool Pointer3Button::timerExpired(plat::Timer*) {
    vlog.debug("timeout");
    // Within a chord, 5 to 1 holds mask 1, sent as 2 to keep the middle button down.
    if (emulating) heldMask = toMiddle(heldMask);
    passHeld();
    return false;
  }

}
