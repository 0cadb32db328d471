#include "libs/vwr/PointerFilter.h"

namespace vwr {

  void PointerFilter::pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) {
    if (relative == lastRelative && buttonMask == lastMask && pos == lastPos) return;
    lastRelative = relative;
    lastMask = buttonMask;
    // A relative event is remembered as no motion, so that only a repeat
    // that moves nothing is dropped.
    lastPos = relative ? rfb::Point() : pos;
    forwardPointerEvent(pos, buttonMask, relative);
  }

}
