#ifndef LIBS_VWR_POINTERFILTER_H
#define LIBS_VWR_POINTERFILTER_H

#include "libs/rfb/InputFilter.h"

namespace vwr {

  // Drops a pointer event that repeats the last one passed on: same
  // position (no motion, for relative events), buttons and mode.
  class PointerFilter : public rfb::InputFilter {
  public:
    explicit PointerFilter(rfb::InputHandler* next = nullptr) : rfb::InputFilter(next) {}

    void pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) override;

  private:
    rfb::Point lastPos;
    // No real mask is -1, so the first event always passes.
    int lastMask = -1;
    bool lastRelative = false;
  };

}

#endif
