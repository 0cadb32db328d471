#ifndef TESTS_SUPPORT_INPUTRECORDER_H
#define TESTS_SUPPORT_INPUTRECORDER_H

#include "lib1/plat/Timer.h"
#include "lib1/plat/TimerManager.h"
#include "libs/rfb/InputHandler.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace zortest {

// The end of an input chain: records every event in arrival order.
struct InputRecorder : rfb::InputHandler {
  struct Key {
    uint32_t keysym;
    bool down;
    bool operator==(const Key& o) const { return keysym == o.keysym && down == o.down; }
  };
  struct Pointer {
    int x, y, mask;
    bool relative;
    bool operator==(const Pointer& o) const {
      return x == o.x && y == o.y && mask == o.mask && relative == o.relative;
    }
  };

  void keyEvent(uint32_t keysym, bool down) override { keys.push_back({keysym, down}); }
  void pointerEvent(const rfb::Point& pos, int mask, bool relative) override {
    pointers.push_back({pos.x, pos.y, mask, relative});
  }

  std::vector<Key> keys;
  std::vector<Pointer> pointers;
};

inline std::ostream& operator<<(std::ostream& os, const InputRecorder::Key& k) {
  return os << "{0x" << std::hex << k.keysym << std::dec << (k.down ? " down}" : " up}");
}
inline std::ostream& operator<<(std::ostream& os, const InputRecorder::Pointer& p) {
  return os << "{" << p.x << "," << p.y << " mask " << p.mask << (p.relative ? " rel}" : "}");
}

// Makes a running timer due now and runs the manager's due timers, so that
// timer-driven code is tested without waiting for the clock.
inline void expireTimer(plat::TimerManager& timers, plat::Timer& timer) {
  if (!timer.isRunning()) return;
  int interval = timer.interval;  // kept for a repeat
  timers.remove(&timer);
  timers.add(&timer, 0);
  timer.interval = interval;
  timers.processTimers();
}

} // namespace zortest

#endif
