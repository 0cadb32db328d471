/*
 * Keeps readings of the bytes done, by clock time, for the last minute and derives the speed and
 * the time left from them. Both queries drop older readings first, so after a minute without
 * readings the speed is 0 and the time left unknown.
 */
#include "libs/ft/DownloadSpeedEstimator.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/Time.h"

#include <algorithm>

namespace {

  const int64_t window = 60 * plat::ticksPerSecond;

}

namespace ft {

  DownloadSpeedEstimator::DownloadSpeedEstimator(Clock c) : clock(c ? c : plat::monotonicTime) {}

  void DownloadSpeedEstimator::prune() {
    readings.erase(readings.begin(), readings.lower_bound(clock() - window));
  }

  void DownloadSpeedEstimator::addReading(uint64_t bytesDone) {
    prune();
    int64_t now = clock();
    if (readings.empty() || readings.rbegin()->second != bytesDone) changedAt = now;
    readings[now] = bytesDone;
  }

  uint64_t DownloadSpeedEstimator::bytesPerSecond() {
    prune();
    if (readings.size() < 2) return 0;
    auto first = readings.begin();
    auto last = readings.rbegin();
    int64_t now = std::max(clock(), last->first);
    // Two readings differ in their time, the map's key, so the divisor is above 0.
    return (last->second - first->second) * static_cast<uint64_t>(plat::ticksPerSecond) /
           static_cast<uint64_t>(now - first->first);
  }

  uint64_t DownloadSpeedEstimator::secondsRemaining(uint64_t totalBytes) {
    uint64_t speed = bytesPerSecond();
    if (speed == 0 || clock() - changedAt >= stallSeconds * plat::ticksPerSecond) return unknown;
    PLAT_ASSERT(!readings.empty());
    uint64_t done = readings.rbegin()->second;
    uint64_t left = totalBytes > done ? totalBytes - done : 0;
    // Rounds up: 1001 bytes left at 100 a second give 11.
    return left / speed + (left % speed != 0);
  }

}
