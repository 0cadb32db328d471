#include "tests/support/SchedulingWatch.h"

#include "tests/support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>

namespace zortest {

SchedulingWatch::SchedulingWatch()
  : thread_([this] {
      using Clock = std::chrono::steady_clock;
      const auto period = std::chrono::milliseconds(1);
      while (!stopping_) {
        Clock::time_point due = Clock::now() + period;
        std::this_thread::sleep_until(due);
        long long late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
        if (late > worstUs_) worstUs_ = late;
      }
    })
{
}

SchedulingWatch::~SchedulingWatch()
{
  stopping_ = true;
  thread_.join();
}

void checkAtThePaceSetUp(const std::function<void()>& checks, int tries)
{
  const auto until = std::chrono::steady_clock::now() + kEventDeadline;
  for (int run = 1;; run++) {
    ::testing::TestPartResultArray results;
    bool held;
    long long worstMs;
    {
      SchedulingWatch watch;
      ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      checks();
      held = watch.held();
      worstMs = std::chrono::duration_cast<std::chrono::milliseconds>(watch.worst()).count();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); i++) failed = failed || results.GetTestPartResult(i).failed();
    if (failed && !held && (run < tries || std::chrono::steady_clock::now() < until)) continue;
    for (int i = 0; i < results.size(); i++) {
      const ::testing::TestPartResult& r = results.GetTestPartResult(i);
      if (!r.failed()) continue;
      ADD_FAILURE_AT(r.file_name() ? r.file_name() : "", r.line_number())
        << r.message() << "\n(run " << run << "; the machine woke a waiting thread up to "
        << worstMs << " ms late)";
    }
    return;
  }
}

} // namespace zortest
