/*
 * Checks which pointer events a vwr::PointerFilter drops as repeats, first alone and then as part
 * of a session's own input chain. Each case lists the events fed in and those expected at the
 * InputRecorder placed behind the filter. An absolute event is dropped when position and buttons
 * match the last one, a relative one when it carries no motion and no button change.
 */
#include "libs/vwr/PointerFilter.h"

#include "lib1/plat/TimerManager.h"
#include "libs/vwr/CSession.h"
#include "tests/support/InputRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

  struct Event {
    int x, y, mask;
    bool relative;
  };
  typedef zortest::InputRecorder::Pointer Passed;

}

TEST(PointerFilter, DropsOnlyExactRepeats) {
  struct Case {
    const char* what;
    std::vector<Event> in;
    std::vector<Passed> out;
  };
  const Case cases[] = {
    {"identical absolute events", {{5, 6, 0, false}, {5, 6, 0, false}}, {{5, 6, 0, false}}},
    {"a changed button at the same place",
     {{5, 6, 0, false}, {5, 6, 1, false}, {5, 6, 0, false}},
     {{5, 6, 0, false}, {5, 6, 1, false}, {5, 6, 0, false}}},
    {"relative motion repeated", {{3, 0, 0, true}, {3, 0, 0, true}},
     {{3, 0, 0, true}, {3, 0, 0, true}}},
    {"relative without motion after relative", {{3, 0, 1, true}, {0, 0, 1, true}},
     {{3, 0, 1, true}}},
    {"absolute at the origin after relative", {{3, 0, 0, true}, {0, 0, 0, false}},
     {{3, 0, 0, true}, {0, 0, 0, false}}},
    {"the first event, even at the origin without buttons", {{0, 0, 0, false}},
     {{0, 0, 0, false}}},
  };
  for (const Case& c : cases) {
    // A new recorder and filter for each case, as the filter remembers the last event and would
    // carry it into the next one.
    zortest::InputRecorder end;
    vwr::PointerFilter filter(&end);
    for (const Event& e : c.in) filter.pointerEvent(rfb::Point(e.x, e.y), e.mask, e.relative);
    EXPECT_EQ(end.pointers, c.out) << c.what;
  }
}

TEST(PointerFilter, SessionChainPassesKeysAndDropsRepeatedPointerEvents) {
  plat::TimerManager timers;
  vwr::CSession session(nullptr, nullptr, nullptr);
  zortest::InputRecorder end;
  // Hangs the recorder behind the session's last filter, so it sees only what the whole chain lets
  // through.
  session.filterTail->next = &end;
  session.keyEvent(0x61, true);
  session.keyEvent(0x61, false);
  session.pointerEvent(rfb::Point(10, 10), 0, false);
  session.pointerEvent(rfb::Point(10, 10), 0, false);
  // Clipboard text passes along the same chain and must add nothing to the recorded keys or
  // pointer events.
  session.clientCutText(3, "abc");
  EXPECT_EQ(end.keys, (std::vector<zortest::InputRecorder::Key>{{0x61, true}, {0x61, false}}));
  EXPECT_EQ(end.pointers, (std::vector<Passed>{{10, 10, 0, false}}));
}
