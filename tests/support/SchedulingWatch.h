#ifndef TESTS_SUPPORT_SCHEDULINGWATCH_H
#define TESTS_SUPPORT_SCHEDULINGWATCH_H

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zortest {

// Notes how promptly the machine runs an ordinary thread that waits: one
// wakes every millisecond and keeps the most it woke late. Only told as
// information beside a failure: the fixtures themselves say whether they
// kept their pace (see Pacing.h), which their own threads may do on a
// machine that wakes ordinary ones late.
class SchedulingWatch {
public:
  SchedulingWatch();
  ~SchedulingWatch();
  SchedulingWatch(const SchedulingWatch&) = delete;
  SchedulingWatch& operator=(const SchedulingWatch&) = delete;

  // The latest wake-up since the watch began.
  std::chrono::microseconds worst() const { return std::chrono::microseconds(worstUs_.load()); }

private:
  std::atomic<bool> stopping_{false};
  std::atomic<long long> worstUs_{0};
  std::thread thread_;
};

// Runs checks, the part of a test whose outcome rests on fixtures pacing
// bytes in time. Where a check fails in a run in which a fixture noted
// that it fell behind its own schedule (notePaceLost), the run measured
// some other line than the test set up: checks run again, at least tries
// times in all and for at least kEventDeadline (a loaded machine has
// quieter moments), as long as the test has spent less than failedTime in
// runs that failed over all its calls (a fault fails every run, however
// long each takes). A failure in a run whose fixtures kept their pace is
// reported at once, on a busy machine too. The failures of the last run
// are reported with its number, the fixtures' pace and how late the
// machine woke an ordinary thread; each run again is told on the test's
// output with the fixture that fell behind. A run that passes ends it. A
// throw fails the run it ends.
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
