#include "libs/rfb/LineSpeedEstimator.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using rfb::LineSpeedEstimator;

namespace {

  int64_t fakeNow = 0;
  int64_t fakeClock() { return fakeNow; }

  const int64_t ms = 10000;

  // An estimator on the fake clock and the socket reads that feed it, each
  // arriving at a time the test gives.
  struct LineSpeed : ::testing::Test {
    LineSpeed() : estimator(fakeClock) { fakeNow = 1000 * ms; }
    // n bytes whose last arrived ticks after the bytes before them, read
    // from an empty socket (drained) or with more waiting behind them.
    void arrive(size_t n, int64_t ticks, bool drained = true) {
      fakeNow += ticks;
      estimator.socketRead(n, fakeNow, drained);
    }
    // An answer of `pieces` reads of n bytes, each ticks after the one
    // before, after a request.
    LineSpeedEstimator::Answer answer(size_t n, int pieces, int64_t ticks) {
      estimator.requestSent();
      for (int i = 0; i < pieces; i++) arrive(n, ticks);
      return estimator.endAnswer();
    }
    LineSpeedEstimator estimator;
  };

  TEST_F(LineSpeed, FreshEstimatorHasNoFigure) {
    EXPECT_EQ(0, estimator.kbitsPerSecond());
    EXPECT_EQ(0u, estimator.latencyMs());
    EXPECT_FALSE(estimator.haveEstimate());
    LineSpeedEstimator::Answer none = estimator.endAnswer();
    EXPECT_EQ(0u, none.bytes);
    EXPECT_EQ(-1, none.fastestKbits);
  }

  TEST_F(LineSpeed, PingGivesTheLatency) {
    estimator.pingSent();
    fakeNow += 80 * ms;
    estimator.pingReply();
    EXPECT_EQ(80u, estimator.latencyMs());
  }

  // The first bytes after a message went out time its reply, once; the
  // shortest of the round trips stands (no reply comes quicker than the
  // path's round trip), and one with no time at all is none.
  TEST_F(LineSpeed, ReplyRoundTripIsTheFastestOfTheFirstReadsAfter) {
    EXPECT_EQ(-1, estimator.fastestReply());
    estimator.awaitReply(fakeNow);
    arrive(12, 6 * ms);
    arrive(4, 10 * ms);
    EXPECT_EQ(6 * ms, estimator.fastestReply());
    estimator.replyRoundTrip(0);
    estimator.replyRoundTrip(20 * ms);
    EXPECT_EQ(6 * ms, estimator.fastestReply());
    estimator.awaitReply(fakeNow);
    arrive(12, 1 * ms);
    EXPECT_EQ(1 * ms, estimator.fastestReply());
    EXPECT_EQ(fakeNow, estimator.latestArrival());
  }

  // The round trip and the server's time before it answered come before
  // the answer's first arrival: from there only what followed it counts,
  // over the time to its last.
  TEST_F(LineSpeed, AnAnswerIsTimedFromItsFirstArrival) {
    estimator.requestSent();
    fakeNow += 300 * ms;  // the round trip and a server's refresh tick
    arrive(1000, 0);
    for (int i = 0; i < 10; i++) arrive(1000, 4 * ms);
    LineSpeedEstimator::Answer a = estimator.endAnswer();
    EXPECT_EQ(11000u, a.bytes);
    EXPECT_EQ(10000u, a.bytesAfterFirst);
    EXPECT_EQ(40 * ms, a.ticksAfterFirst);
    EXPECT_EQ(2000, a.fastestKbits);
    EXPECT_EQ(2000, estimator.kbitsPerSecond());
  }

  // A reader that comes late learns from the kernel when the answer's
  // first segment arrived and what came with it; the rest is timed from
  // there to the last bytes' arrival, however the reads fell.
  TEST_F(LineSpeed, ALateReaderTimesTheAnswerFromItsFirstSegment) {
    estimator.requestSent();
    EXPECT_EQ(LineSpeedEstimator::FirstArrival, estimator.wantArrivals());
    int64_t first = fakeNow + 50 * ms;
    estimator.arrival(first, 1448);
    fakeNow += 500 * ms;
    estimator.socketRead(16000, first + 58 * ms, false);
    EXPECT_EQ(LineSpeedEstimator::NoArrivals, estimator.wantArrivals());
    estimator.socketRead(4000, first + 80 * ms, true);
    LineSpeedEstimator::Answer a = estimator.endAnswer();
    EXPECT_EQ(20000u - 1448, a.bytesAfterFirst);
    EXPECT_EQ(80 * ms, a.ticksAfterFirst);
  }

  // Without the first segment's time an answer first read with more
  // waiting behind it has no known start: bytes after it may have come
  // with it. It shows nothing after its first arrival until a read empties
  // the socket.
  TEST_F(LineSpeed, AnAnswerFoundWaitingShowsNothingAfterItsFirstArrival) {
    estimator.requestSent();
    arrive(16000, 20 * ms, false);
    arrive(16000, 0, false);
    arrive(400, 0, true);
    LineSpeedEstimator::Answer a = estimator.endAnswer();
    EXPECT_EQ(32400u, a.bytes);
    EXPECT_EQ(0u, a.bytesAfterFirst);
    EXPECT_EQ(-1, a.fastestKbits);
    EXPECT_EQ(0, estimator.kbitsPerSecond());
  }

  // A window still opening: ten segments at the line's rate, a round trip
  // of nothing, two more. The whole answer looks slow; its fastest stretch
  // of 8 KB shows the line. Stretches shorter than that show nothing.
  TEST_F(LineSpeed, TheFastestStretchLooksPastAWindowOpening) {
    estimator.requestSent();
    for (int i = 0; i < 10; i++) arrive(1448, i ? 5790 : 50 * ms);  // 20 Mbit/s
    arrive(1448, 45 * ms);
    arrive(1448, 5790);
    LineSpeedEstimator::Answer a = estimator.endAnswer();
    EXPECT_LT(19000, a.fastestKbits);
    EXPECT_GT(20100, a.fastestKbits);

    LineSpeedEstimator::Answer small = answer(1448, 5, 1 * ms);
    EXPECT_EQ(-1, small.fastestKbits);
  }

  // A relay that leaves Nagle's algorithm on passes one segment, waits for
  // the client's delayed acknowledgement and then lets the rest go in one
  // lump: the stretch across the wait says nothing of the line. Segments
  // spread at the line's rate, or a relay's small pieces, do.
  TEST_F(LineSpeed, AStretchMostlyInOneLumpShowsNothingSlow) {
    struct Case {
      const char* name;
      std::vector<std::pair<size_t, int64_t>> reads;  // bytes, ticks after the one before
      bool spread;
    } cases[] = {
      {"pause then one lump", {{1448, 50 * ms}, {14968, 41 * ms}}, false},
      {"pause then a lump the kernel split", {{1448, 50 * ms}, {7000, 41 * ms}, {7968, 200}}, false},
      {"2 Mbit/s", {{1448, 50 * ms}, {1448, 57900}, {1448, 57900}, {1448, 57900}, {1448, 57900}, {1448, 57900},
                    {1448, 57900}, {1448, 57900}}, true},
      {"4 KB pieces every 16 ms", {{4096, 50 * ms}, {4096, 16 * ms}, {4096, 16 * ms}, {4096, 16 * ms}}, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      estimator.requestSent();
      for (const auto& r : c.reads) arrive(r.first, r.second);
      LineSpeedEstimator::Answer a = estimator.endAnswer();
      EXPECT_EQ(c.spread, a.spreadStretch);
      EXPECT_LT(0, a.fastestKbits);
      EXPECT_GT(3000, a.fastestKbits);
    }
  }

  // The meter holds the most that any span of arrivals brought beyond
  // 2000 kbit/s: a bucket's burst and then its 2000 kbit/s leave it at the
  // burst, a 4000 kbit/s line fills it by half of what it brings, and a
  // pause empties it (read at a moment, as it then would).
  TEST_F(LineSpeed, TheMeterHoldsWhatCameBeyondItsRate) {
    estimator.requestSent();
    arrive(262144, 50 * ms);
    for (int i = 0; i < 500; i++) arrive(1250, 5 * ms);  // 2 Mbit/s for 2.5 s
    estimator.endAnswer();
    EXPECT_LE(262144 - 1250, estimator.meterBytes());
    EXPECT_GE(262144 + 1250, estimator.meterBytes());

    fakeNow += 2 * 1000 * ms;
    EXPECT_EQ(262144, estimator.meterBytes()) << "it empties as bytes arrive, not by itself";
    EXPECT_EQ(estimator.meterBytes() - 250000, estimator.meterBytesAt(fakeNow - 1000 * ms)) << "a second later";
    EXPECT_EQ(0, estimator.meterBytesAt(fakeNow));
    estimator.requestSent();
    arrive(1, 0);
    EXPECT_EQ(1, estimator.meterBytes());
    for (int i = 0; i < 400; i++) arrive(2500, 5 * ms);  // 4 Mbit/s, 1 MB
    estimator.endAnswer();
    EXPECT_NEAR(500000, estimator.meterBytes(), 2500);
  }

  // A probe's answer read late: every segment's arrival, found by peeking,
  // shows the window opening that a read of them all would hide.
  TEST_F(LineSpeed, AClosePeekAtALateAnswerSeesItsSegments) {
    estimator.requestSent();
    estimator.timeClosely();
    EXPECT_EQ(LineSpeedEstimator::EveryArrival, estimator.wantArrivals());
    int64_t first = fakeNow + 50 * ms;
    for (size_t i = 0; i < 10; i++) estimator.arrival(first + static_cast<int64_t>(i) * 5790, 1448 * (i + 1));
    estimator.arrival(first + 45 * ms, 1448 * 11);
    estimator.arrival(first + 45 * ms + 5790, 1448 * 12);
    fakeNow += 400 * ms;
    estimator.socketRead(1448 * 12, first + 45 * ms + 5790, true);
    EXPECT_EQ(LineSpeedEstimator::EveryArrival, estimator.wantArrivals());
    LineSpeedEstimator::Answer a = estimator.endAnswer();
    EXPECT_LT(19000, a.fastestKbits);
    EXPECT_EQ(LineSpeedEstimator::NoArrivals, estimator.wantArrivals());
  }

  // Bytes that come between an answer's end and the next request (a server
  // sending on its own) belong to no answer.
  TEST_F(LineSpeed, BytesOutsideAnAnswerCountForNothing) {
    estimator.endAnswer();
    arrive(1000, 1 * ms);
    arrive(30000, 1 * ms);
    LineSpeedEstimator::Answer a = answer(1000, 2, 8 * ms);
    EXPECT_EQ(2000u, a.bytes);
    EXPECT_EQ(1000u, a.bytesAfterFirst);
    EXPECT_EQ(8 * ms, a.ticksAfterFirst);
  }

  // The figure looks back over the latest 256 KB or so of answers, so that
  // a line that changes speed is followed within an answer or two, and
  // never shows more than 20000 kbit/s.
  TEST_F(LineSpeed, FigureFollowsTheLatestAnswers) {
    answer(10000, 33, 40 * ms);  // 2 Mbit/s
    EXPECT_TRUE(estimator.haveEstimate());
    EXPECT_EQ(2000, estimator.kbitsPerSecond());
    answer(10000, 33, 4 * ms);  // 20 Mbit/s
    EXPECT_LT(17000, estimator.kbitsPerSecond());
    answer(10000, 10, 0);
    EXPECT_GE(20000, estimator.kbitsPerSecond());
    EXPECT_LT(19000, estimator.kbitsPerSecond());
  }

}
