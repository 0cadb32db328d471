#ifndef LIBS_FT_DOWNLOADSPEEDESTIMATOR_H
#define LIBS_FT_DOWNLOADSPEEDESTIMATOR_H

#include <cstdint>
#include <map>

namespace ft {

  // The speed of one download and its time left, from the readings of its
  // bytes done over the last minute.
  class DownloadSpeedEstimator {
  public:
    using Clock = int64_t (*)();
    static constexpr uint64_t unknown = UINT64_MAX;
    // No new bytes for this long and the time left is unknown.
    static constexpr int stallSeconds = 5;

    // clock: the monotonic clock unless a test sets its own.
    explicit DownloadSpeedEstimator(Clock clock = nullptr);

    void addReading(uint64_t bytesDone);
    // Over the minute up to now, not up to the newest reading, so that it
    // falls while no bytes come.
    uint64_t bytesPerSecond();
    // Rounded up; unknown while there is no speed or the bytes have
    // stalled.
    uint64_t secondsRemaining(uint64_t totalBytes);
    void clear() { readings.clear(); }

  private:
    void prune();

    Clock clock;
    std::map<int64_t, uint64_t> readings;
    // When the newest byte count was first read.
    int64_t changedAt = 0;
  };

}

#endif
