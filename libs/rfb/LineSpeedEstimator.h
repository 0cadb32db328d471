#ifndef LIBS_RFB_LINESPEEDESTIMATOR_H
#define LIBS_RFB_LINESPEEDESTIMATOR_H

#include "lib1/plat/Time.h"
#include "lib1/rdr/FdInStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rfb {

  // Measures how fast the line brings what the server sends. Each request
  // the client sends is answered by whatever the socket brings after it;
  // the answer is timed by when its bytes arrived (the kernel's receive
  // times where the socket gives them), not when the client got round to
  // reading them: from its first arrival on, as the round trip and the
  // server's own time before it answered are no part of the line's, and
  // from the request, when the kernel brought it all in one piece.
  // Times are ticks of 100 ns on the monotonic clock.
  class LineSpeedEstimator : public rdr::FdInStream::ReadObserver {
  public:
    typedef int64_t (*Clock)();

    // What one answer showed of the line: its bytes; those that arrived
    // after its first arrival, in the time until its last; and the fastest
    // stretch of it of at least stretchBytes.
    struct Answer {
      static constexpr uint64_t stretchBytes = 8192;
      uint64_t bytes = 0;
      uint64_t bytesAfterFirst = 0;
      int64_t ticksAfterFirst = 0;
      // In kbit/s; -1 when its arrivals were too few to show a stretch.
      int64_t fastestKbits = -1;
      // Some stretch brought no more than half its bytes in one lump. One
      // that brought more shows only that something held them through a
      // pause (a relay waiting for an acknowledgement), not how fast the
      // line brought them.
      bool spreadStretch = false;
      // From its request to its first arrival: the round trip and the
      // server's own time; -1 when unknown.
      int64_t waitTicks = -1;
      // In kbit/s from its first arrival to its last; -1 when they were one.
      int64_t kbitsAfterFirst() const;
    };

    // clock (for the sync's round trip): null for the monotonic clock;
    // tests pass their own. meterKbits: the rate the meter empties at.
    explicit LineSpeedEstimator(Clock clock = nullptr, int64_t meterKbits = 2000);

    void pingSent() { mark = clock(); }
    void pingReply() { roundTrip = clock() - mark; }
    // A request goes out at (monotonic; -1: unknown): the next bytes to
    // arrive begin its answer.
    void requestSent(int64_t at = -1);
    // The answer since the latest request, also counted in the figure;
    // nothing more joins it. stretches: find its fastest stretch, a pass
    // over every pair of its arrivals that a session no longer judging the
    // line does without (reads that keep emptying the socket add hundreds).
    Answer endAnswer(bool stretches = true);

    void socketRead(size_t bytes, int64_t at, bool drained) override;
    // The first read of an answer also learns when the first of its bytes
    // arrived, however late it is read; every read of one timed closely
    // learns when each of its segments did.
    Arrivals wantArrivals() const override {
      return closely ? EveryArrival : awaitingAnswer ? FirstArrival : NoArrivals;
    }
    void arrival(int64_t at, size_t bytes) override;
    // Until the answer ends: a probe's, worth some peeks at the socket.
    void timeClosely() { closely = true; }

    // Round trips of tiny replies: the first bytes read after sentAt
    // (monotonic) are taken as the reply to what went out then, and
    // replyRoundTrip adds one measured otherwise.
    void awaitReply(int64_t sentAt) { replySentAt = sentAt; }
    void replyRoundTrip(int64_t ticks) {
      if (ticks > 0 && (fastest < 0 || ticks < fastest)) fastest = ticks;
    }
    // The shortest of them (-1: none): the path's round trip is no longer.
    int64_t fastestReply() const { return fastest; }
    // When the latest bytes read had arrived.
    int64_t latestArrival() const { return lastArrival; }

    // The meter: every byte read fills it when it arrived, and it empties
    // at meterKbits, so that it holds the most bytes that any span of the
    // latest arrivals brought beyond what meterKbits carries in that span.
    // A path that carries no more than that passes no more at once than it
    // can hold. An answer that came in lumps alone counts as come over the
    // whole time since its request.
    int64_t meterBytes() const { return meter; }
    // What it would hold at (monotonic) were nothing to arrive meanwhile.
    int64_t meterBytesAt(int64_t at) const {
      return at <= meterAt ? meter : std::max<int64_t>(meter - letOut(at - meterAt), 0);
    }
    void emptyMeter() { meter = 0; }

    // Over about the latest 256 KB of answers, at most 20000 kbit/s.
    int64_t kbitsPerSecond() const { return elapsed > 0 ? kilobits * plat::ticksPerSecond / elapsed : 0; }
    unsigned int latencyMs() const { return static_cast<unsigned int>(roundTrip / plat::ticksPerMs); }
    // More than 128 kbit of answers have been timed.
    bool haveEstimate() const { return kilobits > 128; }
    int64_t kilobitsCounted() const { return kilobits; }

  private:
    // The socket's bytes up to here had all arrived at the moment; with
    // startsStretch, none after them had.
    struct Point {
      uint64_t bytes;
      int64_t at;
      bool startsStretch;
      // Those of them that arrived at once with the last (endAnswer).
      uint64_t lump;
    };
    void addPoint(const Point& p);
    // What the meter lets out in so many ticks.
    int64_t letOut(int64_t ticks) const { return ticks * meterKbits * 125 / plat::ticksPerSecond; }

    Clock clock;
    int64_t meterKbits;
    int64_t meter = 0;
    // The bytes the meter has taken in, and when the latest arrived.
    uint64_t meterBytesIn = 0;
    int64_t meterAt = 0;
    int64_t mark = 0;
    int64_t roundTrip = 0;
    int64_t kilobits = 0;
    int64_t elapsed = 0;
    uint64_t readBytes = 0;
    int64_t lastArrival = 0;
    bool awaitingAnswer = false;
    bool closely = false;
    // The bytes read by the latest request, and when it went out.
    uint64_t requestBytes = 0;
    int64_t requestAt = -1;
    int64_t meterAtRequest = 0;
    std::vector<Point> points;
    int64_t replySentAt = 0;
    int64_t fastest = -1;
  };

}

#endif
