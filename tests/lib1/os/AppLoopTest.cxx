#include "lib1/os/AppLoop.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/plat/Timer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

  struct Callback : plat::Timer::Callback {
    std::function<void()> action;
    bool timerExpired(plat::Timer*) override {
      action();
      return false;
    }
  };

}

TEST(AppLoop, ExitBeforeRunReturnsAtOnce) {
  os::AppLoop loop;
  os::AppLoop::exit(4);
  EXPECT_EQ(4, loop.run());
}

TEST(AppLoop, LastExitStatusWinsAndTheLoopEndsOnce) {
  os::AppLoop loop;
  int turns = 0;
  Callback first, again;
  plat::Timer t1(&first), t2(&again);
  first.action = [&] {
    turns++;
    os::AppLoop::exit(3);
  };
  again.action = [&] {
    turns++;
    os::AppLoop::exit(5);
  };
  t1.start(0);
  t2.start(0);
  EXPECT_EQ(5, loop.run());
  EXPECT_EQ(2, turns);
}

TEST(AppLoopDeath, OneHolderAndExitNeedsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(os::AppLoop::exit(1), "inst");
  EXPECT_DEATH({
    os::AppLoop a;
    os::AppLoop b;
  }, "!inst");
}
