#include "tests/support/SchedulingWatch.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

  // Checks that pass run once; checks that fail are reported once, with
  // their own message and how many runs it took (one on a machine that
  // keeps pace, more on a busy one, never past the limit).
  TEST(CheckAtThePaceSetUp, PassingChecksRunOnceFailingOnesAreReportedOnce) {
    int runs = 0;
    zortest::checkAtThePaceSetUp([&] { runs++; });
    EXPECT_EQ(1, runs);

    runs = 0;
    EXPECT_NONFATAL_FAILURE(zortest::checkAtThePaceSetUp([&] {
                              runs++;
                              ADD_FAILURE() << "the line was slow";
                            }, 3),
                            "the line was slow");
    EXPECT_LE(1, runs);
    EXPECT_GE(3, runs);

    // A fatal failure ends its run, and is reported as a failure.
    EXPECT_NONFATAL_FAILURE(zortest::checkAtThePaceSetUp([] { FAIL() << "no session"; }, 1), "no session");
  }

  // Whether the process whose stat file is at path is stopped. Called in
  // a forked child of a threaded process, so it allocates nothing.
  bool stopped(const char* path) {
    char line[512];
    int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    ssize_t n = read(fd, line, sizeof line);
    close(fd);
    const char* close = nullptr;
    for (ssize_t i = 0; i < n; i++)
      if (line[i] == ')') close = line + i;
    return close && close + 2 < line + n && close[2] == 'T';
  }

  // This process is not run for 30 ms, as a machine busy with other work
  // leaves a program aside: a child starts it again once it has stopped.
  void leftAside() {
    pid_t parent = getpid();
    const std::string stat = "/proc/" + std::to_string(parent) + "/stat";
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      while (!stopped(stat.c_str())) usleep(1000);
      usleep(30000);
      kill(parent, SIGCONT);
      _exit(0);
    }
    raise(SIGSTOP);
    int status;
    waitpid(child, &status, 0);
  }

  // The failures reported while calls runs, of this thread.
  std::vector<::testing::TestPartResult> failuresOf(const std::function<void()>& calls) {
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      calls();
    }
    std::vector<::testing::TestPartResult> out;
    for (int i = 0; i < results.size(); i++) out.push_back(results.GetTestPartResult(i));
    return out;
  }

  std::string messages(const std::vector<::testing::TestPartResult>& results) {
    std::string all;
    for (const ::testing::TestPartResult& r : results) all += std::string(r.message()) + "\n";
    return all;
  }

  // A fault that fails every run of several cases on a machine that never
  // keeps pace: the first case runs again until the test's time for that
  // (five seconds here) is spent, the next ones run once, and each reports
  // its failure.
  TEST(CheckAtThePaceSetUp, CasesThatFailEveryRunShareTheTimeToRunAgain) {
    int runs[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
      std::vector<::testing::TestPartResult> failures = failuresOf([&] {
        zortest::checkAtThePaceSetUp([&] {
          runs[c]++;
          std::this_thread::sleep_for(std::chrono::seconds(1));
          leftAside();
          ADD_FAILURE() << "broken case " << c;
        }, 20, std::chrono::seconds(5));
      });
      ASSERT_EQ(1u, failures.size()) << messages(failures);
      EXPECT_NE(std::string::npos, messages(failures).find("broken case " + std::to_string(c)));
      EXPECT_NE(std::string::npos, messages(failures).find("(run " + std::to_string(runs[c]) + ";"));
    }
    EXPECT_LT(1, runs[0]);
    EXPECT_EQ(1, runs[1]);
  }

  // A throw fails its run with what it says, beside the run's earlier
  // failures.
  TEST(CheckAtThePaceSetUp, AThrowIsReportedWithTheRunsFailures) {
    std::vector<::testing::TestPartResult> thrown = failuresOf([] {
      zortest::checkAtThePaceSetUp([] {
        EXPECT_EQ(1, 2) << "before the throw";
        throw std::runtime_error("no session");
      });
    });
    EXPECT_NE(std::string::npos, messages(thrown).find("before the throw")) << messages(thrown);
    EXPECT_NE(std::string::npos, messages(thrown).find("the checks threw: no session")) << messages(thrown);
  }

} // namespace
