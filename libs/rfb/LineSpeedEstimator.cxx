#include "libs/rfb/LineSpeedEstimator.h"

#include "lib1/plat/Time.h"
#include "lib1/rdr/InStream.h"

#include <algorithm>

namespace rfb {

  namespace {
    const int64_t initialElapsed = 350000;     // 35 ms
    const int64_t minRoundTrip = 10000;        // 1 ms
    const int64_t maxRoundTrip = 500000;       // 50 ms
    const int64_t window = 10000000;           // 1 s of waiting
    const int64_t estimateElapsed = 2000000;   // 0.2 s
    const int64_t estimateKilobits = 128;
    // Each kilobit takes at least this long: at most 20000 kbit/s.
    const int64_t ticksPerKilobit = 500;
  }

  LineSpeedEstimator::LineSpeedEstimator(Clock c)
    : clock(c ? c : plat::monotonicTime), elapsed(initialElapsed), kilobits(0), busy(0), mark(0),
      roundTrip(0), sampleStart(0), waited(false), sampling(false) {}

  void LineSpeedEstimator::pingSent() {
    mark = clock();
  }

  void LineSpeedEstimator::pingReply() {
    roundTrip = clock() - mark;
    elapsed = std::min(std::max(roundTrip, minRoundTrip), maxRoundTrip);
  }

  void LineSpeedEstimator::beginSample(rdr::InStream* is) {
    sampling = true;
    // Look back over about one second of waiting, keeping the rate.
    if (elapsed > window) {
      kilobits = kilobits * window / elapsed;
      elapsed = window;
    }
    busy = 0;
    waited = false;
    sampleStart = is->pos();
  }

  bool LineSpeedEstimator::endSample(rdr::InStream* is) {
    sampling = false;
    int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(is->pos()) -
                                         static_cast<uint32_t>(sampleStart));
    // Small rectangles mostly arrive in one read and say nothing of the line.
    if (bytes <= 8192 && (bytes <= 1024 || !waited)) return false;
    kilobits += bytes / 125;
    elapsed = std::max(elapsed + busy, kilobits * ticksPerKilobit);
    return true;
  }

  void LineSpeedEstimator::readStart() {
    if (!sampling) return;
    mark = clock();
    waited = true;
  }

  void LineSpeedEstimator::readEnd() {
    if (sampling) busy += clock() - mark;
  }

  int64_t LineSpeedEstimator::kbitsPerSecond() const {
    return kilobits * plat::ticksPerSecond / elapsed;
  }

  unsigned int LineSpeedEstimator::latencyMs() const {
    return static_cast<unsigned int>(roundTrip / plat::ticksPerMs);
  }

  bool LineSpeedEstimator::haveEstimate() const {
    return kilobits > estimateKilobits || elapsed > estimateElapsed;
  }

}
