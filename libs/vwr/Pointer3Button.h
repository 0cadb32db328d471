#ifndef LIBS_VWR_POINTER3BUTTON_H
#define LIBS_VWR_POINTER3BUTTON_H

#include "lib1/plat/Timer.h"
#include "lib2/rfb/Rect.h"
#include "libs/rfb/InputFilter.h"

namespace vwr {

  // Middle-button emulation for two-button mice: left and right pressed
  // within 100 ms of each other become the middle button until both are up.
  // The first press waits for the second; moving more than 4 pixels or the
  // timeout lets it through as it was.
  class Pointer3Button : public rfb::InputFilter, public plat::Timer::Callback {
  public:
    explicit Pointer3Button(rfb::InputHandler* next = nullptr);
    ~Pointer3Button() override;

    // Switching while a press is held lets that press through.
    void setEnabled(bool on);

    void pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) override;
    bool timerExpired(plat::Timer* timer) override;

    // The chord time; its expiry lets a single press through.
    plat::Timer timer;

  private:
    void passHeld();

    rfb::Point heldPos;
    rfb::Point movement;
    int heldMask = 0;
    int lastMask = 0;
    bool enabled = false;
    bool heldRelative = false;
    bool emulating = false;
  };

}

#endif
