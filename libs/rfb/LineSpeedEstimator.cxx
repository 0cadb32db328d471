#include "libs/rfb/LineSpeedEstimator.h"

#include <algorithm>

namespace rfb {

  namespace {
    // The figure looks back over about this much of the answers.
    const int64_t windowKilobits = 2048;
    // Each kilobit takes at least this long: at most 20000 kbit/s.
    const int64_t ticksPerKilobit = 500;
    // An answer of many reads keeps this many arrivals: enough to find its
    // fast stretches, few enough to look through at once.
    const size_t maxPoints = 512;
    // Bytes that arrive this close together came at once: a relay's lump
    // the kernel split into pieces.
    const int64_t atOnceTicks = plat::ticksPerMs;

    int64_t kbits(uint64_t bytes, int64_t ticks) {
      return static_cast<int64_t>(bytes) * 8 * plat::ticksPerSecond / 1000 / std::max<int64_t>(ticks, 1);
    }
  }

  int64_t LineSpeedEstimator::Answer::kbitsAfterFirst() const {
    return ticksAfterFirst > 0 ? kbits(bytesAfterFirst, ticksAfterFirst) : -1;
  }

  LineSpeedEstimator::LineSpeedEstimator(Clock c, int64_t kbits)
    : clock(c ? c : plat::monotonicTime), meterKbits(kbits) {
    points.reserve(maxPoints);
  }

  void LineSpeedEstimator::requestSent(int64_t at) {
    requestAt = at;
    meterAtRequest = meterBytesAt(at);
    awaitingAnswer = true;
    closely = false;
    requestBytes = readBytes;
    points.clear();
  }

  void LineSpeedEstimator::addPoint(const Point& p) {
    Point q = p;
    // Out of order segments keep their own stamps; the stream's bytes are
    // in order, so none arrived before the ones ahead of them.
    if (!points.empty()) q.at = std::max(q.at, points.back().at);
    if (q.at > meterAt) {
      meter = meterBytesAt(q.at);
      meterAt = q.at;
    }
    if (q.bytes > meterBytesIn) {
      meter += static_cast<int64_t>(q.bytes - meterBytesIn);
      meterBytesIn = q.bytes;
    }
    if (points.size() == maxPoints) points.pop_back();
    points.push_back(q);
  }

  void LineSpeedEstimator::arrival(int64_t at, size_t bytes) {
    if (wantArrivals() != NoArrivals) addPoint({readBytes + bytes, at, true, 0});
  }

  void LineSpeedEstimator::socketRead(size_t bytes, int64_t at, bool drained) {
    if (bytes == 0) return;
    if (replySentAt > 0) {
      replyRoundTrip(at - replySentAt);
      replySentAt = 0;
    }
    readBytes += bytes;
    lastArrival = at;
    awaitingAnswer = false;
    // A read that left the socket empty took all that had come: whatever
    // follows arrived after it.
    addPoint({readBytes, at, drained, 0});
  }

  LineSpeedEstimator::Answer LineSpeedEstimator::endAnswer(bool stretches) {
    Answer a;
    if (!points.empty()) {
      a.bytes = points.back().bytes - requestBytes;
      if (requestAt >= 0) a.waitTicks = std::max<int64_t>(points.front().at - requestAt, 0);
    }
    auto first = std::find_if(points.begin(), points.end(), [](const Point& p) { return p.startsStretch; });
    if (first != points.end()) {
      a.bytesAfterFirst = points.back().bytes - first->bytes;
      a.ticksAfterFirst = points.back().at - first->at;
    }
    if (stretches && first != points.end()) {
      // Each point's lump: the bytes that arrived at once with its own.
      auto before = points.begin();
      for (Point& p : points) {
        while (p.at - before->at > atOnceTicks) ++before;
        p.lump = p.bytes - (before == points.begin() ? requestBytes : (before - 1)->bytes);
      }
      for (auto from = first; from != points.end(); ++from) {
        if (!from->startsStretch) continue;
        uint64_t lump = 0;
        for (auto to = from + 1; to != points.end(); ++to) {
          uint64_t bytes = to->bytes - from->bytes;
          lump = std::max(lump, std::min(to->lump, bytes));
          // Stamps forced into order (see addPoint) time nothing.
          if (bytes < Answer::stretchBytes || to->at <= from->at) continue;
          a.fastestKbits = std::max(a.fastestKbits, kbits(bytes, to->at - from->at));
          if (2 * lump <= bytes) a.spreadStretch = true;
        }
      }
      // One in lumps alone was held near (a relay put aside): its bytes
      // may have crossed the line any time since its request.
      if (!a.spreadStretch && requestAt >= 0) {
        int64_t held = meterAtRequest + static_cast<int64_t>(a.bytes) - letOut(points.back().at - requestAt);
        meter = std::min(meter, std::max<int64_t>(held, 0));
      }
    }
    points.clear();
    awaitingAnswer = false;
    closely = false;
    int64_t added = static_cast<int64_t>(a.bytesAfterFirst / 125);
    if (added > 0) {
      // Older answers make room for this one, keeping their rate, so that a
      // line that changes speed is followed within an update or two.
      int64_t room = std::max<int64_t>(windowKilobits - added, 0);
      if (kilobits > room) {
        elapsed = elapsed * room / kilobits;
        kilobits = room;
      }
      kilobits += added;
      elapsed = std::max(elapsed + a.ticksAfterFirst, kilobits * ticksPerKilobit);
    }
    return a;
  }

}
