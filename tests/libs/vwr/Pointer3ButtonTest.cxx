/*
 * Feeds button masks and positions to a vwr::Pointer3Button and compares what comes out at the
 * InputRecorder behind it. The filter holds back a first left or right press while its timer runs:
 * the other button turns the pair into a middle press, while a timeout, a release or enough
 * movement lets the held press out as it was. Time is simulated by expiring the timer by hand, so
 * the tests do not wait.
 */
#include "libs/vwr/Pointer3Button.h"

#include "lib1/plat/TimerManager.h"
#include "tests/support/InputRecorder.h"

#include <gtest/gtest.h>

namespace {

  typedef zortest::InputRecorder::Pointer Ev;
  typedef std::vector<Ev> Evs;

  // Bits of the RFB button mask, so they combine: left | right is 5, and the filter sends 2 in its
  // place.
  const int left = 1, middle = 2, right = 4;

  struct Pointer3ButtonTest : ::testing::Test {
    Pointer3ButtonTest() { filter.setEnabled(true); }
    void send(int mask, int x = 10, int y = 10, bool relative = false) {
      filter.pointerEvent({x, y}, mask, relative);
    }
    void timeout() {
      ASSERT_TRUE(filter.timer.isRunning());
      zortest::expireTimer(timers, filter.timer);
      EXPECT_FALSE(filter.timer.isRunning());
    }
    // Declared before the filter, so the manager exists before the filter's timer does and is
    // destroyed after it.
    plat::TimerManager timers;
    zortest::InputRecorder out;
    vwr::Pointer3Button filter{&out};
  };

}

TEST_F(Pointer3ButtonTest, ChordBecomesMiddleUntilBothAreUp) {
  send(left);
  send(left | right);
  EXPECT_EQ((Evs{{10, 10, middle, false}}), out.pointers);
  send(left | right, 30, 30);  // moving while emulating keeps the middle button
  send(left);
  // With one button of the chord up, the filter waits for the other instead of sending an event;
  // the release on the next line ends that wait.
  EXPECT_TRUE(filter.timer.isRunning());
  send(0);
  EXPECT_EQ((Evs{{10, 10, middle, false}, {30, 30, middle, false}, {10, 10, 0, false}}),
            out.pointers);
  EXPECT_FALSE(filter.timer.isRunning());

  // Right first works the same.
  out.pointers.clear();
  send(right);
  send(left | right);
  send(0);
  EXPECT_EQ((Evs{{10, 10, middle, false}, {10, 10, 0, false}}), out.pointers);
}

TEST_F(Pointer3ButtonTest, OneButtonReleasedAfterAChordKeepsMiddleDown) {
  send(left);
  send(left | right);
  send(left, 12, 12);
  // Still only the middle press: the lone left button is held until the timer decides.
  EXPECT_EQ(1u, out.pointers.size());
  timeout();
  EXPECT_EQ((Ev{12, 12, middle, false}), out.pointers.back());
  send(0);
  EXPECT_EQ((Ev{10, 10, 0, false}), out.pointers.back());
  EXPECT_EQ(3u, out.pointers.size());
}

TEST_F(Pointer3ButtonTest, SinglePressGoesOutOnTimeoutClickOrMovement) {
  send(left);
  EXPECT_TRUE(out.pointers.empty());
  timeout();
  EXPECT_EQ((Evs{{10, 10, left, false}}), out.pointers);
  // A press that already went out starts no chord.
  send(left | right);
  send(0);
  EXPECT_EQ((Evs{{10, 10, left, false}, {10, 10, left | right, false}, {10, 10, 0, false}}),
            out.pointers);

  // A quick click keeps its press.
  out.pointers.clear();
  send(right, 5, 5);
  send(0, 5, 5);
  EXPECT_EQ((Evs{{5, 5, right, false}, {5, 5, 0, false}}), out.pointers);

  // Small movements are dropped; more than 4 pixels lets the press through.
  out.pointers.clear();
  send(left, 20, 20);
  // Each offset counts from the press at (20,20), not from the previous event: (3,-3) and (-4,4)
  // stay within 4 on both axes, while x = 25 is 5 away.
  send(left, 23, 17);
  send(left, 16, 24);
  EXPECT_TRUE(out.pointers.empty());
  send(left, 25, 20);
  EXPECT_EQ((Evs{{20, 20, left, false}, {25, 20, left, false}}), out.pointers);
  EXPECT_FALSE(filter.timer.isRunning());
}

TEST_F(Pointer3ButtonTest, RelativeMovementAccumulates) {
  send(left, 0, 0, true);
  send(left, 3, 0, true);
  EXPECT_TRUE(out.pointers.empty());
  send(left, 2, 0, true);  // 5 in all
  EXPECT_EQ((Evs{{0, 0, left, true}, {2, 0, left, true}}), out.pointers);

  // A change between relative and absolute ends the wait at once.
  out.pointers.clear();
  send(0, 0, 0, true);
  send(right, 50, 50);
  // The held absolute press goes out first with its own position and mode, then the relative event
  // follows.
  send(right, 1, 1, true);
  EXPECT_EQ((Evs{{0, 0, 0, true}, {50, 50, right, false}, {1, 1, right, true}}), out.pointers);
}

TEST_F(Pointer3ButtonTest, DisabledPassesEverythingAndSwitchingReleasesTheHeldPress) {
  filter.setEnabled(false);
  send(left);
  send(left | right);
  EXPECT_EQ((Evs{{10, 10, left, false}, {10, 10, left | right, false}}), out.pointers);

  send(0);
  filter.setEnabled(true);
  out.pointers.clear();
  send(right, 7, 7);
  // Disabling has to send the waiting press, or the button would be lost.
  filter.setEnabled(false);
  EXPECT_EQ((Evs{{7, 7, right, false}}), out.pointers);
  EXPECT_FALSE(filter.timer.isRunning());
}
