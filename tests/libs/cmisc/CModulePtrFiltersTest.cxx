/*
 * Checks two modules that change pointer events on their way through a session: one turns left and
 * right together into the middle button, the other holds back moves that follow too quickly.
 * Events pass the button filter first, then the rate limit, and the tests compare what arrives at
 * the end. Timers are expired by hand, so held events come out without waiting.
 */
#include "libs/cmisc/CModulePtr3Button.h"
#include "libs/cmisc/CModulePtrRateLimit.h"

#include "lib1/plat/TimerManager.h"
#include "libs/vwr/CSession.h"

#include "tests/support/InputRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

  typedef zortest::InputRecorder::Pointer Ev;
  typedef std::vector<Ev> Evs;

  const int left = 1, middle = 2, right = 4;

  // A session whose input chain ends in a recorder where the connection
  // would stand; events enter at the session, the head of the chain.
  struct PtrFilterModules : ::testing::Test {
    // With no module added the tail is the session's own pointerFilter. Modules added later are
    // linked in between the tail and the recorder.
    PtrFilterModules() : session(nullptr, nullptr, nullptr) { session.filterTail->next = &end; }
    ~PtrFilterModules() override {
      removeThreeButton();
      removeRateLimit();
    }

    // The order matters: modules join the chain in the order they are added, and the tests expect
    // the button emulation ahead of the rate limit.
    void addModules() {
      threeButton = new cmisc::CModulePtr3Button(&session);
      session.addModule(threeButton, true);
      rateLimit = new cmisc::CModulePtrRateLimit(&session);
      session.addModule(rateLimit, true);
    }
    void removeThreeButton() { remove(threeButton); }
    void removeRateLimit() { remove(rateLimit); }
    // The session lets go of the module before it is deleted. Clearing the caller's pointer lets
    // the destructor call this again after a test has removed the module itself.
    template <class M> void remove(M*& module) {
      if (!module) return;
      session.addModule(module, false);
      delete module;
      module = nullptr;
    }

    // Setting the value is followed by applyOptions so that modules already added take it up.
    void set(const char* name, const char* value) {
      session.options.set(name, value, 50);
      session.applyOptions();
    }
    void send(int x, int mask) { session.pointerEvent({x, 0}, mask, false); }
    void expire(plat::Timer& timer) {
      ASSERT_TRUE(timer.isRunning());
      zortest::expireTimer(timers, timer);
    }

    // The timer manager and the recorder are declared before the session and so outlive it.
    plat::TimerManager timers;
    zortest::InputRecorder end;
    vwr::CSession session;
    cmisc::CModulePtr3Button* threeButton = nullptr;
    cmisc::CModulePtrRateLimit* rateLimit = nullptr;
  };

}

TEST_F(PtrFilterModules, ChainRunsThroughBothFiltersToTheConnection) {
  addModules();
  EXPECT_EQ(&threeButton->filter, session.pointerFilter.next);
  EXPECT_EQ(&rateLimit->filter, threeButton->filter.next);
  EXPECT_EQ(&end, rateLimit->filter.next);
}

TEST_F(PtrFilterModules, LeftThenRightBecomesMiddleWithEmulate3) {
  addModules();
  set("Emulate3", "1");
  // The left press is held back, so the masks 1 and then 5 come out as one event with mask 2.
  send(10, left);
  send(10, left | right);
  EXPECT_EQ((Evs{{10, 0, middle, false}}), end.pointers);
  send(10, 0);
  EXPECT_EQ((Evs{{10, 0, middle, false}, {10, 0, 0, false}}), end.pointers);
}

TEST_F(PtrFilterModules, MovesWithinTheIntervalMergeIntoTheLast) {
  addModules();
  set("PointerEventInterval", "100");
  // The first move passes at once and starts the interval. Moves 2 to 20 each replace the one
  // waiting, so only 20 comes out when the timer expires.
  for (int x = 1; x <= 20; x++) send(x, 0);
  EXPECT_EQ((Evs{{1, 0, 0, false}}), end.pointers);
  expire(rateLimit->filter.timer);
  EXPECT_EQ((Evs{{1, 0, 0, false}, {20, 0, 0, false}}), end.pointers);
}

TEST_F(PtrFilterModules, OptionChangesReachTheFilters) {
  // Modules added to a running session start from its options.
  set("Emulate3", "1");
  set("PointerEventInterval", "50");
  addModules();
  EXPECT_EQ(50, rateLimit->filter.getInterval());
  send(1, left);
  EXPECT_TRUE(threeButton->filter.timer.isRunning());
  EXPECT_TRUE(end.pointers.empty());

  // Switching off lets the held press through at once.
  set("PointerEventInterval", "0");
  set("Emulate3", "0");
  EXPECT_EQ((Evs{{1, 0, left, false}}), end.pointers);
  // With both filters off, mask 5 is no longer turned into the middle button, and each move
  // arrives by itself.
  send(1, left | right);
  for (int x = 2; x <= 4; x++) send(x, left | right);
  EXPECT_EQ((Evs{{1, 0, left, false},
                 {1, 0, left | right, false},
                 {2, 0, left | right, false},
                 {3, 0, left | right, false},
                 {4, 0, left | right, false}}),
            end.pointers);
}

TEST_F(PtrFilterModules, DeletedModulesLeaveAWorkingChain) {
  addModules();
  set("Emulate3", "1");
  set("PointerEventInterval", "100");
  // Move 1 passes and starts the interval, and move 2 is left waiting in the rate limit.
  send(1, 0);
  send(2, 0);
  send(3, left);  // held by the emulation, its timer running

  // The middle link goes first, dropping the held press; the rate limit
  // still works behind it.
  removeThreeButton();
  EXPECT_EQ(&rateLimit->filter, session.pointerFilter.next);
  end.pointers.clear();
  // A change of buttons is not delayed: it first pushes out the move waiting at 2, then passes
  // itself. Moves 4 and 5 are held again.
  send(3, left | right);
  send(4, left | right);
  send(5, left | right);
  EXPECT_EQ((Evs{{2, 0, 0, false}, {3, 0, left | right, false}}), end.pointers);

  // A merged move still waiting is dropped with the module.
  removeRateLimit();
  EXPECT_EQ(&end, session.pointerFilter.next);
  EXPECT_EQ(session.filterTail, &session.pointerFilter);
  end.pointers.clear();
  // Both moves arrive at once, which the 100 ms interval would have prevented, and the one held at
  // 5 never appears.
  send(6, 0);
  send(7, 0);
  EXPECT_EQ((Evs{{6, 0, 0, false}, {7, 0, 0, false}}), end.pointers);
}
