/*
 * Checks how a vwr::PointerRateLimit thins out absolute movements. The first one passes at once
 * and starts the timer; later ones overwrite a single pending position, which is sent when the
 * timer expires. Button changes and relative movements are not held back, and the pending position
 * goes out ahead of them so that the order is kept.
 */
#include "libs/vwr/PointerRateLimit.h"

#include "lib1/plat/TimerManager.h"
#include "tests/support/InputRecorder.h"

#include <gtest/gtest.h>

namespace {

  typedef zortest::InputRecorder::Pointer Ev;
  typedef std::vector<Ev> Evs;

  struct PointerRateLimitTest : ::testing::Test {
    PointerRateLimitTest() { filter.setInterval(100); }
    void move(int x, int mask = 0, bool relative = false) {
      filter.pointerEvent({x, 0}, mask, relative);
    }
    plat::TimerManager timers;
    zortest::InputRecorder out;
    vwr::PointerRateLimit filter{&out};
  };

}

TEST_F(PointerRateLimitTest, MovementsWithinAnIntervalMergeIntoTheLast) {
  for (int i = 1; i <= 20; i++) move(i);
  EXPECT_EQ((Evs{{1, 0, 0, false}}), out.pointers);
  // Of positions 2 to 20 only the last was kept, so one expiry sends 20 alone.
  zortest::expireTimer(timers, filter.timer);
  EXPECT_EQ((Evs{{1, 0, 0, false}, {20, 0, 0, false}}), out.pointers);
  // The timer repeats after sending and stops after a quiet interval.
  EXPECT_TRUE(filter.timer.isRunning());
  move(21);
  move(22);
  zortest::expireTimer(timers, filter.timer);
  EXPECT_EQ((Ev{22, 0, 0, false}), out.pointers.back());
  // Nothing was pending at this expiry, so it sends nothing and stops the timer; the next move
  // then passes at once.
  zortest::expireTimer(timers, filter.timer);
  EXPECT_FALSE(filter.timer.isRunning());
  EXPECT_EQ(3u, out.pointers.size());
  move(23);
  EXPECT_EQ((Ev{23, 0, 0, false}), out.pointers.back());
}

TEST_F(PointerRateLimitTest, ButtonChangesAndRelativeMovesAreNotDelayed) {
  move(1);
  move(2);
  move(3, 1);  // the pending position goes first, then the press
  EXPECT_EQ((Evs{{1, 0, 0, false}, {2, 0, 0, false}, {3, 0, 1, false}}), out.pointers);

  out.pointers.clear();
  move(4, 1);
  move(5, 1, true);
  move(6, 1, true);
  EXPECT_EQ((Evs{{4, 0, 1, false}, {5, 0, 1, true}, {6, 0, 1, true}}), out.pointers);

  // Relative movements alone never start the timer.
  vwr::PointerRateLimit idle(&out);
  idle.setInterval(100);
  idle.pointerEvent({1, 1}, 0, true);
  EXPECT_FALSE(idle.timer.isRunning());
}

TEST_F(PointerRateLimitTest, ZeroIntervalPassesEverything) {
  filter.setInterval(0);
  for (int i = 1; i <= 3; i++) move(i);
  EXPECT_EQ(3u, out.pointers.size());
  EXPECT_FALSE(filter.timer.isRunning());
  // False says that no pending position was there to send.
  EXPECT_FALSE(filter.flush());
}
