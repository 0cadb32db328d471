#include "libs/rfb/LineSpeedEstimator.h"

#include "lib1/rdr/MemInStream.h"

#include <gtest/gtest.h>

#include <vector>

using rfb::LineSpeedEstimator;

namespace {

  int64_t fakeNow = 0;
  int64_t fakeClock() { return fakeNow; }

  const int64_t ms = 10000;

  // An estimator on the fake clock and an input of plenty of bytes.
  struct LineSpeed : ::testing::Test {
    LineSpeed() : estimator(fakeClock), bytes(200000), in(bytes.data(), bytes.size()) {
      fakeNow = 1000 * ms;
    }
    // One rectangle of n bytes; waited: a wait for the network of
    // busyTicks happens inside it.
    bool sample(int n, bool waited, int64_t busyTicks = 0) {
      estimator.beginSample(&in);
      if (waited) {
        estimator.readStart();
        fakeNow += busyTicks;
        estimator.readEnd();
      }
      in.skip(n);
      return estimator.endSample(&in);
    }
    LineSpeedEstimator estimator;
    std::vector<uint8_t> bytes;
    rdr::MemInStream in;
  };

  TEST_F(LineSpeed, FreshEstimatorHasNoFigure) {
    EXPECT_EQ(0, estimator.kbitsPerSecond());
    EXPECT_EQ(0u, estimator.latencyMs());
    EXPECT_FALSE(estimator.haveEstimate());
    EXPECT_EQ(350000, estimator.elapsedTicks());
  }

  TEST_F(LineSpeed, PingRoundTripSeedsTheTimeWithinLimits) {
    struct Case {
      int64_t roundTrip, elapsed;
      unsigned latency;
    } cases[] = {{3000, 10000, 0}, {80 * ms, 500000, 80}, {20 * ms, 20 * ms, 20}};
    for (const Case& c : cases) {
      estimator.pingSent();
      fakeNow += c.roundTrip;
      estimator.pingReply();
      EXPECT_EQ(c.elapsed, estimator.elapsedTicks()) << c.roundTrip;
      EXPECT_EQ(c.latency, estimator.latencyMs()) << c.roundTrip;
    }
  }

  TEST_F(LineSpeed, SmallRectanglesCountOnlyAfterAWait) {
    EXPECT_FALSE(sample(900, true, 5 * ms));
    EXPECT_FALSE(sample(5000, false));
    EXPECT_EQ(0, estimator.kilobitsCounted());
    EXPECT_TRUE(sample(5000, true, ms));
    EXPECT_EQ(40, estimator.kilobitsCounted());
    EXPECT_TRUE(sample(9000, false));
    EXPECT_EQ(112, estimator.kilobitsCounted());
  }

  TEST_F(LineSpeed, RateIsBytesOverWaitingTime) {
    EXPECT_TRUE(sample(100000, true, 100 * ms));
    EXPECT_EQ(800, estimator.kilobitsCounted());
    EXPECT_EQ(1350000, estimator.elapsedTicks());
    EXPECT_EQ(5925, estimator.kbitsPerSecond());
    EXPECT_TRUE(estimator.haveEstimate());
    // Waits outside a sample are not the line's.
    estimator.readStart();
    fakeNow += 1000 * ms;
    estimator.readEnd();
    EXPECT_EQ(5925, estimator.kbitsPerSecond());
  }

  TEST_F(LineSpeed, NeverAboveTwentyMegabits) {
    EXPECT_TRUE(sample(100000, false));
    EXPECT_EQ(400000, estimator.elapsedTicks());
    EXPECT_EQ(20000, estimator.kbitsPerSecond());
  }

  // Beyond one second of waiting both figures shrink to one second's worth
  // and the rate stays.
  TEST_F(LineSpeed, LooksBackAboutOneSecond) {
    std::vector<uint8_t> big(5000000);
    rdr::MemInStream bigIn(big.data(), big.size());
    estimator.beginSample(&bigIn);
    bigIn.skip(big.size());
    EXPECT_TRUE(estimator.endSample(&bigIn));
    EXPECT_EQ(40000, estimator.kilobitsCounted());
    EXPECT_EQ(20000000, estimator.elapsedTicks());
    estimator.beginSample(&in);
    EXPECT_EQ(20000, estimator.kilobitsCounted());
    EXPECT_EQ(10000000, estimator.elapsedTicks());
    EXPECT_EQ(20000, estimator.kbitsPerSecond());
  }

  TEST_F(LineSpeed, EstimateNeedsKilobitsOrTime) {
    EXPECT_TRUE(sample(16000, false));
    EXPECT_EQ(128, estimator.kilobitsCounted());
    EXPECT_FALSE(estimator.haveEstimate());
    EXPECT_TRUE(sample(9000, false));
    EXPECT_TRUE(estimator.haveEstimate());

    LineSpeedEstimator slow(fakeClock);
    slow.beginSample(&in);
    slow.readStart();
    fakeNow += 1650001;
    slow.readEnd();
    in.skip(2000);
    EXPECT_TRUE(slow.endSample(&in));
    EXPECT_EQ(16, slow.kilobitsCounted());
    EXPECT_EQ(2000001, slow.elapsedTicks());
    EXPECT_TRUE(slow.haveEstimate());
  }

}
