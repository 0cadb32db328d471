#ifndef LIBS_VWR_POINTERRATELIMIT_H
#define LIBS_VWR_POINTERRATELIMIT_H

#include "lib1/plat/Timer.h"
#include "lib2/rfb/Rect.h"
#include "libs/rfb/InputFilter.h"

namespace vwr {

  // Sends absolute pointer movements at most once per interval: the first
  // goes out at once, later ones with the same buttons are merged into the
  // newest position, which goes out when the interval ends. Button changes
  // and relative movements are never delayed.
  class PointerRateLimit : public rfb::InputFilter, public plat::Timer::Callback {
  public:
    explicit PointerRateLimit(rfb::InputHandler* next = nullptr);
    ~PointerRateLimit() override;

    // Milliseconds; 0 switches the limit off.
    void setInterval(int ms) { interval = ms; }
    int getInterval() const { return interval; }

    void pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) override;
    bool timerExpired(plat::Timer* timer) override;
    // Sends the merged position now; false when none waits.
    bool flush();

    // Runs while movements are being merged.
    plat::Timer timer;

  private:
    int interval = 0;
    bool pending = false;
    rfb::Point pendingPos;
    int lastMask = 0;
  };

}

#endif
