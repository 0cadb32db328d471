#include "lib1/plat/Exception.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

  // A timer whose expiry appends its name to a shared trace and runs an
  // optional action; it repeats when the action says so.
  struct NamedTimer : plat::Timer::Callback {
    NamedTimer(const char* n, std::string* t) : name(n), trace(t), timer(this) {}
    bool timerExpired(plat::Timer* t) override {
      EXPECT_EQ(&timer, t);
      EXPECT_FALSE(timer.isRunning());
      *trace += name;
      return action ? action() : false;
    }
    const char* name;
    std::string* trace;
    std::function<bool()> action;
    plat::Timer timer;
  };

  // Makes timers due without reordering the manager's list.
  void makeDue(std::initializer_list<NamedTimer*> timers) {
    int64_t past = plat::monotonicTime() - 1;
    for (NamedTimer* t : timers) t->timer.due = past;
  }

}

TEST(TimerManager, FiresInDueOrderAndArmingOrderAmongEqualDueTimes) {
  plat::TimerManager mgr;
  std::string trace;
  NamedTimer a("a", &trace), b("b", &trace), c("c", &trace);
  a.timer.start(100000);
  b.timer.start(0);  // armed later for an earlier time
  EXPECT_EQ(0, mgr.processTimers());
  EXPECT_EQ("b", trace);

  // Re-armed repeating timers are due at old due + interval: give a and c
  // one due time, so the re-insertion sees two equal due times.
  trace.clear();
  b.timer.stop();
  c.timer.start(1000);
  a.timer.stop();
  a.timer.start(1000);
  a.action = c.action = [] { return true; };
  int64_t d = plat::monotonicTime() - 1;
  c.timer.due = a.timer.due = d;
  EXPECT_EQ(0, mgr.processTimers());
  EXPECT_EQ("ca", trace);
  EXPECT_EQ(d + 1000 * plat::ticksPerMs, c.timer.due);
  EXPECT_EQ(d + 1000 * plat::ticksPerMs, a.timer.due);
  trace.clear();
  makeDue({&a, &c});
  a.action = c.action = nullptr;
  mgr.processTimers();
  EXPECT_EQ("ca", trace);
}

TEST(TimerManager, ZeroTimerStartedInCallbackFiresOnNextRun) {
  plat::TimerManager mgr;
  std::string trace;
  NamedTimer a("a", &trace), b("b", &trace);
  a.action = [&] {
    b.timer.start(0);
    a.timer.start(0);  // restarting itself wins over the false result
    return false;
  };
  a.timer.start(0);
  EXPECT_EQ(0, mgr.processTimers());
  EXPECT_EQ("a", trace);
  EXPECT_TRUE(a.timer.isRunning());
  EXPECT_TRUE(b.timer.isRunning());
  a.action = nullptr;
  EXPECT_EQ(0, mgr.processTimers());
  EXPECT_EQ("aba", trace);
  EXPECT_EQ(-1, mgr.processTimers());
}

TEST(TimerManager, TimerStoppedByEarlierCallbackDoesNotFire) {
  plat::TimerManager mgr;
  std::string trace;
  NamedTimer a("a", &trace), b("b", &trace);
  a.timer.start(0);
  b.timer.start(0);
  a.action = [&] { b.timer.stop(); return false; };
  mgr.processTimers();
  EXPECT_EQ("a", trace);
  EXPECT_FALSE(b.timer.isRunning());
  EXPECT_EQ(-1, mgr.msUntilNext());
}

TEST(TimerManager, RepeatingTimerThatFellBehindSkipsMissedPeriods) {
  plat::TimerManager mgr;
  std::string trace;
  NamedTimer a("a", &trace);
  a.action = [] { return true; };
  // Periods long enough that no pause of a busy machine reaches the next.
  const int64_t period = 10000 * plat::ticksPerMs;
  a.timer.start(10000);
  int64_t before = plat::monotonicTime();
  a.timer.due = before - 3 * period - period / 2;
  EXPECT_EQ(0, mgr.processTimers());
  int64_t after = plat::monotonicTime();
  EXPECT_EQ("a", trace);
  EXPECT_TRUE(a.timer.isRunning());
  // A whole period from when it fired, not the next step of the old rhythm.
  EXPECT_GE(a.timer.due, before + period);
  EXPECT_LE(a.timer.due, after + period);
  // Nothing else is due now: the missed periods are not fired in a burst.
  EXPECT_GT(mgr.processTimers(), 0);
  EXPECT_EQ("a", trace);
}

TEST(TimerManager, MsUntilNext) {
  plat::TimerManager mgr;
  EXPECT_EQ(-1, mgr.msUntilNext());
  std::string trace;
  NamedTimer a("a", &trace);
  a.timer.start(0);

  a.timer.due = plat::monotonicTime() - 5000 * plat::ticksPerMs;
  EXPECT_EQ(0, mgr.msUntilNext());

  int64_t due = plat::monotonicTime() + 1;
  a.timer.due = due;
  int64_t now;
  int r = mgr.msUntilNext(&now);
  EXPECT_EQ(now < due ? 1 : 0, r);

  // Rounded up: 10 s and one tick ahead is 10001 ms while time stands.
  due = now + 10000 * plat::ticksPerMs + 1;
  a.timer.due = due;
  r = mgr.msUntilNext(&now);
  EXPECT_EQ((due - now + 9999) / 10000, r);
  EXPECT_GT(mgr.processTimers(), 9000);

  a.timer.due = INT64_MAX / 2;
  EXPECT_EQ(INT_MAX, mgr.msUntilNext());
  EXPECT_EQ(INT_MAX, mgr.processTimers());
  EXPECT_EQ("", trace);
}

TEST(TimerManager, UnfiredTimersSurviveAThrowingCallback) {
  plat::TimerManager mgr;
  std::string trace;
  NamedTimer a("a", &trace), b("b", &trace), c("c", &trace), late("L", &trace);
  a.timer.start(0);
  b.timer.start(0);
  c.timer.start(0);
  makeDue({&a, &b, &c});
  b.action = [&]() -> bool {
    late.timer.start(0);
    throw plat::Exception("callback failed");
  };
  EXPECT_THROW(mgr.processTimers(), plat::Exception);
  EXPECT_EQ("ab", trace);
  EXPECT_FALSE(b.timer.isRunning());
  EXPECT_TRUE(c.timer.isRunning());
  late.timer.due = c.timer.due;  // equal due: c was armed first
  EXPECT_EQ(0, mgr.processTimers());
  EXPECT_EQ("abcL", trace);
}

TEST(TimerManager, NestedManagerHidesOuterTimersUntilDestroyed) {
  plat::TimerManager outer;
  std::string trace;
  NamedTimer a("a", &trace), b("b", &trace);
  a.timer.start(0);
  {
    plat::TimerManager inner(true);
    EXPECT_EQ(&inner, plat::TimerManager::current());
    b.timer.start(0);
    EXPECT_EQ(&inner, b.timer.manager);
    EXPECT_EQ(0, inner.processTimers());
    EXPECT_EQ("b", trace);
    b.timer.start(0);
  }
  EXPECT_FALSE(b.timer.isRunning()) << "destroying a manager stops its timers";
  EXPECT_EQ(&outer, plat::TimerManager::current());
  EXPECT_EQ(0, outer.processTimers());
  EXPECT_EQ("ba", trace);
}

TEST(TimerManagerDeathTest, FatalChecks) {
  EXPECT_DEATH(plat::TimerManager::current(), "Assertion 'thrInst' failed");
  EXPECT_DEATH(
      {
        plat::TimerManager first;
        plat::TimerManager second;
      },
      "Assertion 'nested \\|\\| !thrInst' failed");
  EXPECT_DEATH(
      {
        auto* first = new plat::TimerManager;
        plat::TimerManager second(true);
        delete first;
      },
      "Assertion 'thrInst == this' failed");
}
