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

    int32_t bytesSince(int start, rdr::InStream* is) {
      return static_cast<int32_t>(static_cast<uint32_t>(is->pos()) - static_cast<uint32_t>(start));
    }
  }

  LineSpeedEstimator::LineSpeedEstimator(Clock c)
    : clock(c ? c : plat::monotonicTime), elapsed(initialElapsed), kilobits(0), mark(0),
      roundTrip(0), sampleStart(0), sampling(false), readBytes(0), timedBytes(0), timedTicks(0),
      lastArrival(0), firstAnswerArrival(0), arrived(false), emptySince(false), answerDue(false), replySentAt(0), leastReply(-1),
      startTimedBytes(0), startTimedTicks(0), lastKilobits(0), lastTicks(0) {}

  void LineSpeedEstimator::pingSent() {
    requestSent();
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
    startTimedBytes = timedBytes;
    startTimedTicks = timedTicks;
    sampleStart = is->pos();
  }

  bool LineSpeedEstimator::endSample(rdr::InStream* is, const Origin* from) {
    sampling = false;
    lastKilobits = 0;
    lastTicks = 0;
    int32_t bytes = bytesSince(sampleStart, is);
    uint64_t size = static_cast<uint64_t>(std::max(bytes, 0));
    uint64_t counted, ticks;
    if (from && from->known) {
      // Only what was read since the moment counts: earlier bytes may
      // have arrived at any time before it.
      counted = std::min(size, readBytes - from->bytes);
      if (counted == 0) return false;
      ticks = static_cast<uint64_t>(std::max<int64_t>(lastArrival - from->at, 0));
    } else {
      uint64_t timed = timedBytes - startTimedBytes;
      // Small rectangles mostly arrive in one read and say nothing of the line.
      if (bytes <= 8192 && (bytes <= 1024 || timed == 0)) return false;
      // Bytes found waiting are taken to have come at the pace of the
      // timed ones; with none timed the sample says nothing.
      counted = timed ? std::max(size, timed) : 0;
      ticks = timed ? static_cast<uint64_t>(timedTicks - startTimedTicks) * counted / timed : 0;
    }
    lastKilobits = static_cast<int64_t>(counted / 125);
    lastTicks = static_cast<int64_t>(ticks);
    kilobits += lastKilobits;
    elapsed = std::max(elapsed + lastTicks, kilobits * ticksPerKilobit);
    return true;
  }

  void LineSpeedEstimator::replyRoundTrip(int64_t ticks) {
    if (ticks > 0) leastReply = leastReply < 0 ? ticks : std::min(leastReply, ticks);
  }

  void LineSpeedEstimator::socketRead(size_t bytes, int64_t at, bool drained) {
    if (bytes > 0 && replySentAt > 0) {
      replyRoundTrip(at - replySentAt);
      replySentAt = 0;
    }
    if (bytes > 0) {
      // After an empty socket every byte of this read arrived after the
      // ones before it.
      if (arrived && emptySince && !answerDue) {
        timedBytes += bytes;
        timedTicks += std::max<int64_t>(at - lastArrival, 0);
      }
      if (answerDue) firstAnswerArrival = at;
      answerDue = false;
      readBytes += bytes;
      lastArrival = at;
      arrived = true;
      emptySince = false;
    }
    if (drained) {
      emptySince = true;
      empty.at = at;
      empty.bytes = readBytes;
      empty.known = true;
    }
  }

  int64_t LineSpeedEstimator::kbitsSince(const Origin& from, rdr::InStream* is) const {
    if (!from.known || !sampling) return 0;
    uint64_t size = static_cast<uint64_t>(std::max(bytesSince(sampleStart, is), 0));
    uint64_t counted = std::min(size, readBytes - from.bytes);
    int64_t ticks = std::max<int64_t>(lastArrival - from.at, 1);
    return static_cast<int64_t>(counted) * 8 * plat::ticksPerSecond / 1000 / ticks;
  }

  int64_t LineSpeedEstimator::kbitsPerSecond() const {
    return kilobits * plat::ticksPerSecond / elapsed;
  }

  unsigned int LineSpeedEstimator::latencyMs() const {
    return static_cast<unsigned int>(roundTrip / plat::ticksPerMs);
  }

  bool LineSpeedEstimator::haveEstimate() const {
    // Time alone, with nothing counted, measured nothing.
    return kilobits > estimateKilobits || (kilobits > 0 && elapsed > estimateElapsed);
  }

}
