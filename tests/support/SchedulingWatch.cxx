#include "tests/support/SchedulingWatch.h"

#include "tests/support/Pacing.h"
#include "tests/support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <exception>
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

namespace {

// Time the running test has spent in paced checks that failed, over all
// its calls: a test of many cases that fail on every run still ends, with
// their failures, well inside ctest's limit however long each run takes.
std::chrono::steady_clock::duration& pacedTimeOfThisTest()
{
  static const ::testing::TestInfo* test = nullptr;
  static ::testing::TimeInMillis started = 0;
  static std::chrono::steady_clock::duration spent{};
  const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
  ::testing::TimeInMillis start = now ? now->result()->start_timestamp() : 0;
  if (now != test || start != started) {
    test = now;
    started = start;
    spent = {};
  }
  return spent;
}

std::string testName()
{
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("the checks");
}

long long ms(std::chrono::microseconds us)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(us).count();
}

// "TcpLine fell 14 ms behind its schedule", and how often the fixtures did.
std::string paceLost(const PaceLosses& lost)
{
  std::string text = lost.fixture + " fell " + std::to_string(ms(lost.worst)) + " ms behind its schedule";
  if (lost.count > 1)
    text += " (fixtures fell behind " + std::to_string(lost.count) + " times)";
  return text;
}

// Where the run first failed and the start of what it said, on one line,
// for the test's output.
std::string firstFailure(const ::testing::TestPartResultArray& results)
{
  for (int i = 0; i < results.size(); i++) {
    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed())
      continue;
    std::string text = std::string(r.message()).substr(0, 160);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return "line " + std::to_string(r.line_number()) + ": " + text;
  }
  return std::string();
}

// checks, its throw taken as a failure of that run like any other, so that
// the run's earlier failures are reported with it.
void runChecks(const std::function<void()>& checks)
{
  try {
    checks();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the checks threw: " << e.what();
  } catch (...) {
    ADD_FAILURE() << "the checks threw something other than an exception";
  }
}

} // namespace

void checkAtThePaceSetUp(const std::function<void()>& checks, int tries, std::chrono::milliseconds failedTime)
{
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + kEventDeadline;
  std::chrono::steady_clock::duration& spent = pacedTimeOfThisTest();
  const std::string name = testName();
  for (int run = 1;; run++) {
    ::testing::TestPartResultArray results;
    PaceLosses lost;
    long long wokeLateMs;
    const auto began = Clock::now();
    {
      SchedulingWatch watch;
      PaceLossWatch paceWatch;
      ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      runChecks(checks);
      lost = paceWatch.seen();
      wokeLateMs = ms(watch.worst());
    }
    bool failed = false;
    for (int i = 0; i < results.size(); i++) failed = failed || results.GetTestPartResult(i).failed();
    if (failed) spent += Clock::now() - began;
    if (failed && lost.count > 0 && (run < tries || Clock::now() < until) && spent < failedTime) {
      printf("[ run again ] run %d of %s failed (%s) while %s: it runs again\n", run, name.c_str(),
             firstFailure(results).c_str(), paceLost(lost).c_str());
      fflush(stdout);
      continue;
    }
    if (!failed && run > 1) {
      printf("[ run again ] %s passed on run %d\n", name.c_str(), run);
      fflush(stdout);
    }
    const std::string why = lost.count > 0 ? paceLost(lost) + ", and the runs again are spent"
                                           : std::string("the fixtures kept their pace");
    for (int i = 0; i < results.size(); i++) {
      const ::testing::TestPartResult& r = results.GetTestPartResult(i);
      if (!r.failed()) continue;
      ADD_FAILURE_AT(r.file_name() ? r.file_name() : "", r.line_number())
        << r.message() << "\n(run " << run << " of " << name << ": " << why
        << "; the machine woke an ordinary waiting thread up to " << wokeLateMs << " ms late)";
    }
    return;
  }
}

} // namespace zortest
