#include "tests/support/SchedulingWatch.h"

#include "tests/support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

  // Whether process pid is stopped.
  bool stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
  }

  // This process is not run for 30 ms, as a machine busy with other work
  // leaves a program aside: a child starts it again once it has stopped.
  void leftAside() {
    pid_t parent = getpid();
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      while (!stopped(parent)) usleep(1000);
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
  // is spent, the next ones run once, and each reports its failure.
  TEST(SchedulingWatchRunsAgain, CasesThatFailEveryRunShareTheTimeToRunAgain) {
    int runs[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
      std::vector<::testing::TestPartResult> failures = failuresOf([&] {
        zortest::checkAtThePaceSetUp([&] {
          runs[c]++;
          std::this_thread::sleep_for(std::chrono::seconds(1));
          leftAside();
          ADD_FAILURE() << "broken case " << c;
        });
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
  TEST(SchedulingWatchRunsAgain, AThrowIsReportedWithTheRunsFailures) {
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
