/*
 * Checks the conversions between calendar dates, Unix times and ticks, and also sleeping and date
 * formatting. A tick is 100 ns and tick 0 is the start of 1601, so Unix times are shifted by a
 * fixed offset. Conversions run over tables or grids of values picked at the edges, such as leap
 * days and the second before 1970. The sleep test needs a second thread that keeps sending signals
 * to the sleeping one.
 */
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Time.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <string>
#include <thread>

TEST(Time, MakeTime) {
  // The 1970 row is the offset between the two epochs. One second earlier is 10000000 ticks less,
  // and 1601 gives 0.
  struct Case {
    int y, mo, d, h, mi, s;
    int64_t ticks;
  } cases[] = {
    {1970, 1, 1, 0, 0, 0, 116444736000000000LL},
    {1969, 12, 31, 23, 59, 59, 116444736000000000LL - 10000000},
    {1601, 1, 1, 0, 0, 0, 0},
    {2000, 3, 1, 0, 0, 0, plat::timeFromUnix(951868800)},
    {2024, 2, 29, 12, 30, 15, plat::timeFromUnix(1709209815)},
    {1900, 3, 1, 0, 0, 0, plat::timeFromUnix(-2203891200LL)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.ticks, plat::makeTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.y << "-" << c.mo << "-" << c.d;
}

TEST(Time, IsValidDate) {
  // 1900 is no leap year, being divisible by 100 but not by 400, while 2000 and -400 are. Second
  // 60 is refused, so leap seconds cannot be expressed.
  struct Case {
    int y, mo, d, h, mi, s;
    bool valid;
  } cases[] = {
    {2000, 2, 29, 0, 0, 0, true},   {2024, 2, 29, 0, 0, 0, true},
    {1900, 2, 29, 0, 0, 0, false},  {2023, 2, 29, 0, 0, 0, false},
    {2023, 4, 31, 0, 0, 0, false},  {2023, 12, 31, 23, 59, 59, true},
    {2023, 1, 1, 24, 0, 0, false},  {2023, 1, 1, 0, 60, 0, false},
    {2023, 1, 1, 0, 0, 60, false},  {2023, 1, 1, -1, 0, 0, false},
    {2023, 0, 1, 0, 0, 0, false},   {2023, 13, 1, 0, 0, 0, false},
    {2023, 1, 0, 0, 0, 0, false},   {-400, 2, 29, 0, 0, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.valid, plat::isValidDate(c.y, c.mo, c.d, c.h, c.mi, c.s))
        << c.y << "-" << c.mo << "-" << c.d << "T" << c.h << ":" << c.mi << ":" << c.s;
}

TEST(Time, MakeTimeRefusesInvalidAndUnrepresentableDates) {
  try {
    // Both day and hour are out of range. The message shows the fields as passed, without padding.
    plat::makeTime(2023, 2, 29, 24, 0, 0);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("invalid date (2023-2-29T24:0:0)", e.str());
  }
  // Far beyond the 64-bit tick range: refused instead of overflowing.
  EXPECT_THROW(plat::makeTime(2000000000, 1, 1, 0, 0, 0), plat::Exception);
  EXPECT_THROW(plat::makeTime(-2000000000, 1, 1, 0, 0, 0), plat::Exception);
}

TEST(Time, TimevalRoundTripAndBreakdown) {
  for (int64_t s : {0LL, 1LL, 1700000000LL, 4102444800LL})
    for (int64_t us : {0LL, 1LL, 500000LL, 999999LL}) {
      // A microsecond is 10 ticks, so the round trip loses nothing.
      struct timeval tv = plat::timeToTimeval(plat::timeFromTimeval(s, us));
      EXPECT_EQ(s, tv.tv_sec);
      EXPECT_EQ(us, tv.tv_usec);
    }
  // 123456789 ns is cut to 1234567 ticks and 123456 us is 1234560 ticks, hence the 7.
  EXPECT_EQ(plat::timeFromTimeval(5, 123456), plat::timeFromTimespec(5, 123456789) - 7);

  struct tm tm;
  plat::utcTime(&tm, plat::makeTime(2024, 2, 29, 12, 30, 15));
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 mean February 2024.
  EXPECT_EQ(124, tm.tm_year);
  EXPECT_EQ(1, tm.tm_mon);
  EXPECT_EQ(29, tm.tm_mday);
  EXPECT_EQ(12, tm.tm_hour);
  EXPECT_EQ(30, tm.tm_min);
  EXPECT_EQ(15, tm.tm_sec);

  int64_t wall = plat::now();
  EXPECT_GT(wall, plat::makeTime(2020, 1, 1, 0, 0, 0));
}

namespace {
  // Raised in the signal handler on the sleeping thread; atomic because a handler can interrupt
  // any code.
  std::atomic<int> signals{0};
  void onSignal(int) { signals++; }
}

TEST(Time, SleepSurvivesSignals) {
  struct sigaction sa = {}, old;
  sa.sa_handler = onSignal;  // no SA_RESTART: select returns EINTR
  sigaction(SIGUSR1, &sa, &old);
  pthread_t sleeper = pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(sleeper, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // Sleeps until one was interrupted: on a busy machine the interrupter
  // may not run before a sleep is over.
  int before = 0;
  bool interrupted = zortest::waitUntil([&] {
    before = signals;
    int64_t start = plat::monotonicTime();
    plat::sleepMs(120);
    // Each interruption must lead to a further wait for the rest. One millisecond of the 120 is
    // left as slack.
    EXPECT_GE(plat::monotonicTime() - start, 119 * plat::ticksPerMs);
    return signals > before;
  }, [] {});
  // Set before the join, or the interrupter would loop forever.
  done = true;
  interrupter.join();
  // The old action returns only after the interrupter has ended. A late SIGUSR1 would otherwise
  // meet the default action, which kills the process.
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(interrupted);

  // A sleep of nothing that waited on would hang; the limit leaves room
  // for a busy machine.
  int64_t start = plat::monotonicTime();
  plat::sleepMs(0);
  plat::sleepMs(-5);
  EXPECT_LT(plat::monotonicTime() - start, 5000 * plat::ticksPerMs);
}

TEST(Time, AppendTime) {
  struct tm tm;
  plat::utcTime(&tm, plat::makeTime(2024, 2, 29, 12, 30, 15));
  plat::DString s;
  s.append("at ");
  plat::appendTime(s, "%Y-%m-%d %H:%M:%S", &tm);
  EXPECT_STREQ("at 2024-02-29 12:30:15", s.str());

  std::string longFormat(1500, 'x');  // grows past the first room
  plat::DString big;
  plat::appendTime(big, longFormat.c_str(), &tm);
  EXPECT_EQ(longFormat, big.str());

  // Too long even for the grown room: the error text is appended and what the string held before
  // stays.
  std::string tooLong(3000, 'x');
  plat::DString refused;
  refused.append("t=");
  plat::appendTime(refused, tooLong.c_str(), &tm);
  EXPECT_STREQ("t=<date error>", refused.str());

  // An empty format ends in the error text too, not in an empty string.
  plat::DString empty;
  plat::appendTime(empty, "", &tm);
  EXPECT_STREQ("<date error>", empty.str());
}
