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
    const int64_t windowKilobits = 512;
    const int64_t estimateElapsed = 2000000;   // 0.2 s
    const int64_t estimateKilobits = 128;
    // Each kilobit takes at least this long: at most 20000 kbit/s.
    const int64_t ticksPerKilobit = 500;

    int32_t bytesSince(int start, rdr::InStream* is) {
      return static_cast<int32_t>(static_cast<uint32_t>(is->pos()) - static_cast<uint32_t>(start));
    }
  }

  LineSpeedEstimator::LineSpeedEstimator(Clock c)
    : clock(c ? c : plat::monotonicTime), seed(initialElapsed), seedCounts(true), elapsed(0), kilobits(0), mark(0),
      roundTrip(0), sampleStart(0), sampling(false), readBytes(0), timedBytes(0), timedTicks(0),
      lastReadTimedBytes(0), lastReadTimedTicks(0),
      lastArrival(0), firstAnswerArrival(0), arrived(false), emptySince(false),
      answerDue(false), timeAnswer(false), replySentAt(0), leastReply(-1), startTimedBytes(0), startTimedTicks(0),
      lastKilobits(0), lastTicks(0) {}

  void LineSpeedEstimator::pingSent() {
    requestSent();
    mark = clock();
  }

  void LineSpeedEstimator::pingReply() {
    roundTrip = clock() - mark;
    seed = std::min(std::max(roundTrip, minRoundTrip), maxRoundTrip);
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
    lastKilobits = 0;
    lastTicks = 0;
    Timing sample;
    bool counts = true;
    if (from && from->known) {
      sample = timingSince(*from, is);
      counts = sample.bytes > 0;
    } else {
      int32_t bytes = bytesSince(sampleStart, is);
      uint64_t timed = timedBytes - startTimedBytes;
      // Small rectangles mostly arrive in one read and say nothing of the line.
      counts = bytes > 8192 || (bytes > 1024 && timed > 0);
      // Bytes found waiting are taken to have come at the pace of the
      // timed ones; with none timed the sample says nothing.
      if (timed > 0) {
        sample.bytes = std::max(static_cast<uint64_t>(std::max(bytes, 0)), timed);
        sample.ticks = static_cast<int64_t>(static_cast<uint64_t>(timedTicks - startTimedTicks) * sample.bytes / timed);
      }
    }
    sampling = false;
    if (counts) count(sample);
    return counts;
  }

  void LineSpeedEstimator::count(const Timing& sample) {
    lastKilobits = static_cast<int64_t>(sample.bytes / 125);
    lastTicks = std::max<int64_t>(sample.ticks, 0);
    // Only the latest 64 KB or so count: older samples make room for this
    // one, keeping their rate, so that a line that changes speed is
    // followed within an update or two.
    int64_t room = std::max<int64_t>(windowKilobits - lastKilobits, 0);
    if (kilobits > room) {
      elapsed = elapsed * room / kilobits;
      kilobits = room;
    }
    kilobits += lastKilobits;
    elapsed = std::max(elapsed + lastTicks, kilobits * ticksPerKilobit);
  }

  void LineSpeedEstimator::startFromLastSample() {
    kilobits = lastKilobits;
    elapsed = std::max(lastTicks, kilobits * ticksPerKilobit);
    seedCounts = false;
  }

  void LineSpeedEstimator::readWentPastSample() {
    if (!sampling || lastReadTimedBytes == 0 || timedBytes - startTimedBytes < lastReadTimedBytes) return;
    timedBytes -= lastReadTimedBytes;
    timedTicks -= lastReadTimedTicks;
    lastReadTimedBytes = 0;
    lastReadTimedTicks = 0;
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
      // The answer's first segment came no later than this read's last
      // (the two stamps differ only by their passage to this clock).
      if (answerDue && startOfAnswer.known) startOfAnswer.at = std::min(startOfAnswer.at, at);
      // After an empty socket every byte of this read arrived after the
      // ones before it.
      lastReadTimedBytes = 0;
      lastReadTimedTicks = 0;
      if (arrived && emptySince && !answerDue) {
        lastReadTimedBytes = bytes;
        lastReadTimedTicks = std::max<int64_t>(at - lastArrival, 0);
        timedBytes += lastReadTimedBytes;
        timedTicks += lastReadTimedTicks;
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

  int64_t LineSpeedEstimator::Timing::kbits() const {
    return static_cast<int64_t>(bytes) * 8 * plat::ticksPerSecond / 1000 / std::max<int64_t>(ticks, 1);
  }

  LineSpeedEstimator::Timing LineSpeedEstimator::timingSince(const Origin& from, rdr::InStream* is) const {
    Timing t;
    if (!from.known || !sampling) return t;
    // Only what was read since the moment counts: earlier bytes may have
    // arrived at any time before it.
    uint64_t size = static_cast<uint64_t>(std::max(bytesSince(sampleStart, is), 0));
    t.bytes = std::min(size, readBytes - from.bytes);
    t.ticks = std::max<int64_t>(lastArrival - from.at, 0);
    return t;
  }

  void LineSpeedEstimator::firstArrival(int64_t at, size_t bytes) {
    if (!wantFirstArrival()) return;
    startOfAnswer.at = at;
    startOfAnswer.bytes = readBytes + bytes;
    startOfAnswer.known = true;
  }

  int64_t LineSpeedEstimator::elapsedTicks() const {
    // The seed stands until a whole window is counted. Short samples are
    // timed over a few milliseconds, which a path's jitter or a relay's
    // pieces can shorten by a good part; over a window's worth of samples
    // that is small, and the seed would only pull the figure down.
    return kilobits >= windowKilobits || !seedCounts ? elapsed : elapsed + seed;
  }

  int64_t LineSpeedEstimator::kbitsByReads() const {
    Timing t;
    if (sampling) {
      t.bytes = timedBytes - startTimedBytes;
      t.ticks = timedTicks - startTimedTicks;
    }
    return t.kbits();
  }

  int64_t LineSpeedEstimator::kbitsPerSecond() const {
    return kilobits * plat::ticksPerSecond / elapsedTicks();
  }

  unsigned int LineSpeedEstimator::latencyMs() const {
    return static_cast<unsigned int>(roundTrip / plat::ticksPerMs);
  }

  bool LineSpeedEstimator::haveEstimate() const {
    // Time alone, with nothing counted, measured nothing; nor does the seed.
    return kilobits > estimateKilobits || (kilobits > 0 && elapsed > estimateElapsed);
  }

}
