#include "libs/ft/DownloadSpeedEstimator.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/Time.h"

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
    readings[clock()] = bytesDone;
  }

  uint64_t DownloadSpeedEstimator::bytesPerSecond() {
    prune();
    if (readings.size() < 2) return 0;
    auto first = readings.begin();
    auto last = readings.rbegin();
    PLAT_ASSERT(first->first != last->first);
    return (last->second - first->second) * static_cast<uint64_t>(plat::ticksPerSecond) /
           static_cast<uint64_t>(last->first - first->first);
  }

  uint64_t DownloadSpeedEstimator::secondsRemaining(uint64_t totalBytes) {
    uint64_t speed = bytesPerSecond();
    if (speed == 0) return unknown;
    PLAT_ASSERT(!readings.empty());
    return (totalBytes + speed - readings.rbegin()->second - 1) / speed;
  }

}
