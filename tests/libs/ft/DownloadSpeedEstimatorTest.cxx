#include "libs/ft/DownloadSpeedEstimator.h"

#include "lib1/plat/Time.h"

#include <gtest/gtest.h>

namespace {

  int64_t fakeNow;
  int64_t fakeClock() { return fakeNow; }
  const int64_t second = plat::ticksPerSecond;

  class Estimator : public ::testing::Test {
  protected:
    Estimator() { fakeNow = 1000 * second; }
    void at(int64_t seconds, uint64_t bytes) {
      fakeNow = 1000 * second + seconds * second;
      e.addReading(bytes);
    }
    ft::DownloadSpeedEstimator e{fakeClock};
  };

}

TEST_F(Estimator, SpeedFromTheOldestAndNewestReadings) {
  at(0, 0);
  EXPECT_EQ(0u, e.bytesPerSecond());
  EXPECT_EQ(ft::DownloadSpeedEstimator::unknown, e.secondsRemaining(10));
  at(2, 1000000);
  EXPECT_EQ(500000u, e.bytesPerSecond());
  EXPECT_EQ(5u, e.secondsRemaining(3000001));
  EXPECT_EQ(4u, e.secondsRemaining(3000000));
}

TEST_F(Estimator, ReadingsOfTheSameMomentKeepTheLast) {
  at(0, 0);
  at(1, 10);
  at(1, 30);
  EXPECT_EQ(30u, e.bytesPerSecond());
}

TEST_F(Estimator, OnlyTheLastMinuteCounts) {
  at(0, 0);
  at(60, 600);
  // Exactly a minute old still counts.
  EXPECT_EQ(10u, e.bytesPerSecond());
  at(130, 5000);
  EXPECT_EQ(0u, e.bytesPerSecond());
  e.clear();
  at(131, 5000);
  EXPECT_EQ(0u, e.bytesPerSecond());
}

// A server that stops sending: the speed falls second by second and, once
// no bytes came for a while, the time left is unknown until they do.
TEST_F(Estimator, AStallLowersTheSpeedAndHidesTheTimeLeft) {
  at(0, 0);
  at(2, 2000000);
  EXPECT_EQ(1000000u, e.bytesPerSecond());
  EXPECT_EQ(2u, e.secondsRemaining(4000000));
  fakeNow += 2 * second;
  EXPECT_EQ(500000u, e.bytesPerSecond());
  EXPECT_EQ(4u, e.secondsRemaining(4000000));
  // Readings of the same count are no new bytes.
  at(5, 2000000);
  at(7, 2000000);
  EXPECT_EQ(2000000u / 7, e.bytesPerSecond());
  EXPECT_EQ(ft::DownloadSpeedEstimator::unknown, e.secondsRemaining(4000000));
  at(8, 2000008);
  EXPECT_EQ(8u, e.secondsRemaining(4000000));
  // A minute after the last byte nothing is left of the speed.
  fakeNow += 61 * second;
  EXPECT_EQ(0u, e.bytesPerSecond());
}
