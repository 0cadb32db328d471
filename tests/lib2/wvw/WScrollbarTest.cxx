/*
 * Checks how a scrollbar's arrow steps on a click and repeats while held. Bar's press sends the
 * pointer to y = 192, on the arrow at the lower end; the tests call timerExpired themselves, so no
 * real time has to pass. The timer manager is declared before the bar and outlives it.
 */
#include "lib2/wvw/WScrollbar.h"

#include "lib1/plat/TimerManager.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  // A 16x200 vertical bar with maximum 100 and step 5.
  struct Bar {
    Bar() {
      bar.setSize(16, 200);
      bar.getSlider()->setMaximum(0, 100);
      host.show(&bar);
    }
    void press(bool down) { bar.pointerEvent(rfb::Point(8, 192), down ? 1 : 0); }
    plat::TimerManager timers;
    wvwtest::Host host;
    wvw::WScrollbar bar{false, 5};
  };

}

TEST(WScrollbar, AClickStepsOnceOnRelease) {
  Bar b;
  b.press(true);
  // The press just starts the timer; the step of 5 comes with the release.
  EXPECT_EQ(b.bar.getPosition(), 0);
  EXPECT_TRUE(b.bar.getRepeatTimer()->isRunning());
  b.press(false);
  EXPECT_EQ(b.bar.getPosition(), 5);
  b.bar.setPosition(100);
  b.press(true);
  b.press(false);
  EXPECT_EQ(b.bar.getPosition(), 100);
}

TEST(WScrollbar, AHeldArrowRepeatsEverFasterDownToEveryTenthOfASecond) {
  Bar b;
  b.press(true);
  plat::Timer* timer = b.bar.getRepeatTimer();
  std::vector<int> at;
  // Intervals shrink to four fifths, rounded down, until they reach 100: 300, 240, 192, 153, 122,
  // 100, 100. Their running sums are the times in at.
  int now = timer->getInterval();
  for (int i = 0; i < 7; i++) {
    at.push_back(now);
    b.bar.timerExpired(timer);
    EXPECT_EQ(b.bar.getPosition(), 5 * (i + 1));
    now += timer->getInterval();
  }
  EXPECT_EQ(at, (std::vector<int>{300, 540, 732, 885, 1007, 1107, 1207}));
  b.press(false);
  EXPECT_EQ(b.bar.getPosition(), 40) << "and once more at release";
  // An expiry that arrives after the release must not step again.
  b.bar.timerExpired(timer);
  EXPECT_EQ(b.bar.getPosition(), 40);
}
