#ifndef TESTS_SUPPORT_SCHEDULINGWATCH_H
#define TESTS_SUPPORT_SCHEDULINGWATCH_H

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zortest {

// Notes how promptly the machine runs a thread that waits: one wakes every
// millisecond and keeps the most it woke late. A test whose fixtures pace
// bytes in threads (a line relay, a server's own clock) learns from it
// whether the machine held that pacing while it watched: a thread put
// aside for tens of milliseconds makes a fast line slow, or bunches a slow
// one's bytes.
class SchedulingWatch {
public:
  // Late wake-ups up to this much leave a line's pacing as asked.
  static constexpr std::chrono::milliseconds kHeld{5};

  SchedulingWatch();
  ~SchedulingWatch();
  SchedulingWatch(const SchedulingWatch&) = delete;
  SchedulingWatch& operator=(const SchedulingWatch&) = delete;

  // The latest wake-up since the watch began.
  std::chrono::microseconds worst() const { return std::chrono::microseconds(worstUs_.load()); }
  bool held() const { return worst() <= kHeld; }

private:
  std::atomic<bool> stopping_{false};
  std::atomic<long long> worstUs_{0};
  std::thread thread_;
};

// Runs checks, the part of a test whose outcome rests on fixtures pacing
// bytes in time, under a SchedulingWatch. Where a check fails while the
// machine did not hold the pacing, the run measured some other line than
// the test set up: checks run again, at least tries times in all and for
// at least kEventDeadline (a loaded machine has quieter moments), as long
// as the test has spent less than failedTime in runs that failed over all
// its calls (a fault fails every run, however long each takes); the
// failures of the last run (one that held, or the last) are reported,
// with how late the machine was. A run that passes ends it. A throw
// fails the run it ends.
//
// Four minutes of failed runs: a ThreadSanitizer build on a loaded
// machine spends over one in the early cases of a test that then passes,
// and a test of four cases whose runs each wait out the event deadline
// still reports a fault inside ctest's ten-minute limit.
constexpr std::chrono::milliseconds kPacedFailedTime{4 * 60000};
void checkAtThePaceSetUp(const std::function<void()>& checks, int tries = 20,
                         std::chrono::milliseconds failedTime = kPacedFailedTime);

} // namespace zortest

#endif
