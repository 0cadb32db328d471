#include "tests/support/SchedulingWatch.h"

#include "tests/support/BusyLoops.h"
#include "tests/support/Pacing.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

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

  // A fixture's thread notes that it fell behind its schedule.
  void plantPaceLoss(std::chrono::milliseconds late) {
    std::thread([late] { zortest::notePaceLost("planted fixture", late); }).join();
  }

  // Checks that pass run once, also where a fixture fell behind; checks
  // that fail while the fixtures kept their pace are reported at once with
  // their own message and the run's number. A fatal failure ends its run
  // and is reported as a failure.
  TEST(CheckAtThePaceSetUp, PassingChecksRunOnceFailingOnesAreReportedOnce) {
    int runs = 0;
    zortest::checkAtThePaceSetUp([&] {
      runs++;
      plantPaceLoss(std::chrono::milliseconds(30));
    });
    EXPECT_EQ(1, runs);

    runs = 0;
    std::vector<::testing::TestPartResult> failures = failuresOf([&] {
      zortest::checkAtThePaceSetUp([&] {
        runs++;
        ADD_FAILURE() << "the line was slow";
      });
    });
    EXPECT_EQ(1, runs);
    ASSERT_EQ(1u, failures.size()) << messages(failures);
    EXPECT_NE(std::string::npos, messages(failures).find("the line was slow"));
    EXPECT_NE(std::string::npos, messages(failures).find("(run 1 of CheckAtThePaceSetUp."));
    EXPECT_NE(std::string::npos, messages(failures).find("the fixtures kept their pace"));

    EXPECT_NONFATAL_FAILURE(zortest::checkAtThePaceSetUp([] { FAIL() << "no session"; }), "no session");
  }

  // A run that failed while a fixture fell behind runs again, and the
  // test's output tells which run it was and why; the run after it counts.
  TEST(CheckAtThePaceSetUp, ARunThatFailedWhileAFixtureFellBehindRunsAgain) {
    int runs = 0;
    ::testing::internal::CaptureStdout();
    std::vector<::testing::TestPartResult> failures = failuresOf([&] {
      zortest::checkAtThePaceSetUp([&] {
        if (++runs > 1) return;
        plantPaceLoss(std::chrono::milliseconds(14));
        ADD_FAILURE() << "measured another line";
      });
    });
    std::string told = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failures.empty()) << messages(failures);
    EXPECT_EQ(2, runs);
    EXPECT_NE(std::string::npos, told.find("run 1 of CheckAtThePaceSetUp.ARunThatFailedWhileAFixtureFellBehindRunsAgain"
                                           " failed (line "))
      << told;
    EXPECT_NE(std::string::npos, told.find("measured another line) while planted fixture fell 14 ms behind its schedule"))
      << told;
    EXPECT_NE(std::string::npos, told.find("passed on run 2")) << told;
  }

  // The machine busy with other work and this process left aside for a
  // while, but no fixture fell behind: the failure is the run's, reported
  // at once.
  TEST(CheckAtThePaceSetUp, AFailureWhileTheFixturesKeptPaceIsReportedAtOnceOnABusyMachine) {
    zortest::BusyLoops load(2 * static_cast<int>(std::thread::hardware_concurrency()));
    int runs = 0;
    std::vector<::testing::TestPartResult> failures = failuresOf([&] {
      zortest::checkAtThePaceSetUp([&] {
        runs++;
        zortest::leaveThisProcessAside(std::chrono::milliseconds(30));
        ADD_FAILURE() << "a fault";
      });
    });
    EXPECT_EQ(1, runs);
    ASSERT_EQ(1u, failures.size()) << messages(failures);
    EXPECT_NE(std::string::npos, messages(failures).find("(run 1 of ")) << messages(failures);
    EXPECT_NE(std::string::npos, messages(failures).find("the fixtures kept their pace")) << messages(failures);
  }

  // A fault that fails every run of several cases whose fixtures never
  // keep pace: the first case runs again until the test's time for that
  // (five seconds here) is spent, the next ones run once, and each reports
  // its failure with the fixture that fell behind.
  TEST(CheckAtThePaceSetUp, CasesThatFailEveryRunShareTheTimeToRunAgain) {
    int runs[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
      std::vector<::testing::TestPartResult> failures = failuresOf([&] {
        zortest::checkAtThePaceSetUp([&] {
          runs[c]++;
          std::this_thread::sleep_for(std::chrono::seconds(1));
          plantPaceLoss(std::chrono::milliseconds(40));
          ADD_FAILURE() << "broken case " << c;
        }, 20, std::chrono::seconds(5));
      });
      ASSERT_EQ(1u, failures.size()) << messages(failures);
      EXPECT_NE(std::string::npos, messages(failures).find("broken case " + std::to_string(c)));
      EXPECT_NE(std::string::npos, messages(failures).find("(run " + std::to_string(runs[c]) + " of "));
      EXPECT_NE(std::string::npos, messages(failures).find("planted fixture fell 40 ms behind its schedule"));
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

  // A fixture program's losses, a line each where the test reads them,
  // count as the test's own; a line of anything else is passed over.
  TEST(PaceLedger, LossesOfAFixtureProgramComeIntoTheTestsLedger) {
    zortest::PaceLossWatch watch;
    std::string path = ::testing::TempDir() + "pace-ledger-test";
    {
      std::ofstream out(path);
      out << "ScriptedServer's line rate 12345\nTcpLine 2500\ngarbage\n";
    }
    zortest::notePaceLossesFrom(path);
    std::remove(path.c_str());
    zortest::PaceLosses seen = watch.seen();
    EXPECT_EQ(2, seen.count);
    EXPECT_EQ(12345, seen.worst.count());
    EXPECT_EQ("ScriptedServer's line rate", seen.fixture);
  }

} // namespace
