#include "tests/support/SchedulingWatch.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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

} // namespace
