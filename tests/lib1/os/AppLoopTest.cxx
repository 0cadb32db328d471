#include "lib1/os/AppLoop.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/plat/Timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

  struct Callback : plat::Timer::Callback {
    std::function<void()> action;
    bool timerExpired(plat::Timer*) override {
      action();
      return false;
    }
  };

}

// The loop runs on the process-wide main dispatcher, which lives until the
// process ends: each loop runs in a process of its own.

TEST(AppLoop, ExitBeforeRunReturnsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({
    os::AppLoop loop;
    os::AppLoop::exit(4);
    _exit(loop.run());
  }, testing::ExitedWithCode(4), "");
}

namespace {

  // Two exits in one pass: the status times ten plus the callbacks run.
  int twoExits() {
    os::AppLoop loop;
    int turns = 0;
    Callback first;
    Callback again;
    plat::Timer t1(&first);
    plat::Timer t2(&again);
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
    int status = loop.run();
    return status * 10 + turns;
  }

}

TEST(AppLoop, LastExitStatusWinsAndTheLoopEndsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(twoExits()), testing::ExitedWithCode(52), "");
}

TEST(AppLoopDeath, OneHolderAndExitNeedsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(os::AppLoop::exit(1), "inst");
  EXPECT_DEATH({
    os::AppLoop a;
    os::AppLoop b;
  }, "!inst");
}
