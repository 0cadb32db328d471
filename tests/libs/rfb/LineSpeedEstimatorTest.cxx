#include "libs/rfb/LineSpeedEstimator.h"

#include "lib1/rdr/MemInStream.h"

#include <gtest/gtest.h>

#include <vector>

using rfb::LineSpeedEstimator;

namespace {

  int64_t fakeNow = 0;
  int64_t fakeClock() { return fakeNow; }

  const int64_t ms = 10000;

  // An estimator on the fake clock, an input of plenty of bytes and the
  // socket reads that bring them, each arriving at a time the test gives.
  struct LineSpeed : ::testing::Test {
    LineSpeed() : estimator(fakeClock), bytes(6000000), in(bytes.data(), bytes.size()) {
      fakeNow = 1000 * ms;
      // The bytes before the first rectangle: the socket is empty after them.
      estimator.socketRead(100, fakeNow, true);
    }
    // n bytes arriving ticks after the ones before, read from an empty
    // socket (the reader waited for them) or found waiting behind them.
    void arrive(size_t n, int64_t ticks, bool drained = true) {
      fakeNow += ticks;
      estimator.socketRead(n, fakeNow, drained);
    }
    // One rectangle of n bytes whose header was read on its own, then its
    // body in pieces, each ticks after the one before (none: it was
    // already waiting in the buffer).
    bool sample(int n, int pieces, int64_t ticks) {
      estimator.beginSample(&in);
      for (int i = 0; i < pieces; i++) arrive(static_cast<size_t>(n / pieces), ticks);
      in.skip(static_cast<size_t>(n));
      return estimator.endSample(&in);
    }
    LineSpeedEstimator estimator;
    std::vector<uint8_t> bytes;
    rdr::MemInStream in;
  };

  TEST_F(LineSpeed, FreshEstimatorHasNoFigure) {
    EXPECT_EQ(0, estimator.kbitsPerSecond());
    EXPECT_EQ(0u, estimator.latencyMs());
    EXPECT_FALSE(estimator.haveEstimate());
    EXPECT_EQ(350000, estimator.elapsedTicks());
  }

  TEST_F(LineSpeed, PingRoundTripSeedsTheTimeWithinLimits) {
    struct Case {
      int64_t roundTrip, elapsed;
      unsigned latency;
    } cases[] = {{3000, 10000, 0}, {80 * ms, 500000, 80}, {20 * ms, 20 * ms, 20}};
    for (const Case& c : cases) {
      estimator.pingSent();
      fakeNow += c.roundTrip;
      estimator.pingReply();
      EXPECT_EQ(c.elapsed, estimator.elapsedTicks()) << c.roundTrip;
      EXPECT_EQ(c.latency, estimator.latencyMs()) << c.roundTrip;
    }
  }

  // The bytes of reads after an empty socket count over the time since the
  // bytes before them arrived.
  // The first bytes after a message went out time its reply, once; the
  // least of the round trips stands, and one with no time at all is none.
  TEST_F(LineSpeed, ReplyRoundTripIsTheLeastOfTheFirstReadsAfter) {
    EXPECT_EQ(-1, estimator.leastReplyRoundTrip());
    estimator.awaitReply(fakeNow);
    arrive(12, 60 * ms);
    arrive(4, 1 * ms);
    EXPECT_EQ(60 * ms, estimator.leastReplyRoundTrip());
    estimator.replyRoundTrip(0);
    estimator.replyRoundTrip(80 * ms);
    EXPECT_EQ(60 * ms, estimator.leastReplyRoundTrip());
    estimator.awaitReply(fakeNow);
    arrive(24, 52 * ms);
    EXPECT_EQ(52 * ms, estimator.leastReplyRoundTrip());
  }

  // An answer's first bytes are those of the first read after its request.
  TEST_F(LineSpeed, AnswerArrivalIsTheFirstReadAfterTheRequest) {
    estimator.requestSent();
    arrive(0, 5 * ms);
    arrive(1448, 50 * ms);
    int64_t first = fakeNow;
    arrive(1448, 10 * ms);
    EXPECT_EQ(first, estimator.answerArrival());
  }

  // Where the socket told when the answer's first segment arrived and how
  // many bytes came with it, the rest of the answer is timed from there,
  // however late it was read: a server's 200 ms before it answered, and
  // its header written on its own, leave 5000 bytes over 20 ms. Only the
  // first read after a request whose answer is timed asks; a stamp a hair
  // after its read's (the two reach this clock apart) is taken as the
  // read's.
  TEST_F(LineSpeed, AnswerIsTimedFromItsFirstSegment) {
    estimator.requestSent();
    EXPECT_FALSE(estimator.wantFirstArrival());
    estimator.beginSample(&in);
    estimator.requestSent(true);
    EXPECT_TRUE(estimator.wantFirstArrival());
    int64_t header = fakeNow + 200 * ms;
    estimator.firstArrival(header, 16);
    arrive(5016, 220 * ms, true);
    EXPECT_FALSE(estimator.wantFirstArrival());
    in.skip(5016);
    LineSpeedEstimator::Origin start = estimator.answerStart();
    ASSERT_TRUE(start.known);
    EXPECT_EQ(header, start.at);
    LineSpeedEstimator::Timing own = estimator.timingSince(start, &in);
    EXPECT_EQ(5000u, own.bytes);
    EXPECT_EQ(20 * ms, own.ticks);
    EXPECT_EQ(2000, own.kbits());
    EXPECT_TRUE(estimator.endSample(&in, &start));

    estimator.firstArrival(fakeNow, 1);
    EXPECT_EQ(header, estimator.answerStart().at);
    estimator.requestSent(true);
    estimator.firstArrival(fakeNow + 10 * ms + 3, 1448);
    arrive(1448, 10 * ms);
    EXPECT_EQ(fakeNow, estimator.answerStart().at);
  }

  // A read that also brought the next rectangle after the server's pause
  // to encode it is not timed with this one: 8 pieces a millisecond apart,
  // then the last with the next header 30 ms later.
  TEST_F(LineSpeed, ReadPastTheSampleIsNotTimed) {
    estimator.beginSample(&in);
    arrive(1448, 1 * ms);
    for (int i = 0; i < 8; i++) arrive(1448, 1 * ms);
    arrive(1448 + 12, 30 * ms);
    in.skip(10 * 1448);
    estimator.readWentPastSample();
    EXPECT_TRUE(estimator.endSample(&in));
    EXPECT_EQ(10 * 1448 / 125, estimator.sampleKilobits());
    EXPECT_EQ(8 * ms * 10 / 8, estimator.sampleTicks());
  }

  // The seed stands for the line's time until a window's worth (64 KB) is
  // counted: beside 800 kilobits it would make an 8 Mbit/s line read 5.9.
  TEST_F(LineSpeed, RateIsBytesOverTheirArrival) {
    EXPECT_TRUE(sample(100000, 10, 10 * ms));
    EXPECT_EQ(800, estimator.kilobitsCounted());
    EXPECT_EQ(100 * ms, estimator.elapsedTicks());
    EXPECT_EQ(8000, estimator.kbitsPerSecond());
    EXPECT_TRUE(estimator.haveEstimate());
    EXPECT_EQ(800, estimator.sampleKilobits());
    EXPECT_EQ(100 * ms, estimator.sampleTicks());
    // Reads outside a sample are not the line's.
    arrive(50000, 1000 * ms);
    EXPECT_EQ(8000, estimator.kbitsPerSecond());

    LineSpeedEstimator few(fakeClock);
    few.socketRead(10, fakeNow, true);
    few.beginSample(&in);
    few.socketRead(8000, fakeNow + 10 * ms, true);
    in.skip(8000);
    EXPECT_TRUE(few.endSample(&in));
    EXPECT_EQ(64, few.kilobitsCounted());
    EXPECT_EQ(45 * ms, few.elapsedTicks());
  }

  // Only about the latest 64 KB count, so that a line that turns fast is
  // followed at its next large update: the older figures make room,
  // keeping their rate, or go when the new sample fills the window.
  TEST_F(LineSpeed, LooksBackOverTheLatestKilobits) {
    struct Case {
      int fastBytes;
      int64_t kbits;
    } cases[] = {{80000, 20000}, {32000, (256 + 256) * 10000000LL / (1280000 + 128000)}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.fastBytes);
      LineSpeedEstimator e(fakeClock);
      e.socketRead(10, fakeNow, true);
      // 1024 kilobits at 2 Mbit/s, then fastBytes at 20 Mbit/s.
      for (int64_t bytes : {128000, c.fastBytes}) {
        e.beginSample(&in);
        int64_t ticks = bytes * 8 * 10000000 / (bytes == 128000 ? 2000000 : 20000000);
        fakeNow += ticks;
        e.socketRead(static_cast<size_t>(bytes), fakeNow, true);
        in.skip(static_cast<size_t>(bytes));
        EXPECT_TRUE(e.endSample(&in, nullptr));
      }
      EXPECT_EQ(c.kbits, e.kbitsPerSecond());
    }
  }

  TEST_F(LineSpeed, SmallRectanglesCountOnlyWithTimedBytes) {
    EXPECT_FALSE(sample(900, 3, 5 * ms));
    EXPECT_FALSE(sample(5000, 0, 0));
    EXPECT_EQ(0, estimator.kilobitsCounted());
    EXPECT_TRUE(sample(5000, 1, ms));
    EXPECT_EQ(40, estimator.kilobitsCounted());
    // A large one counts, but with no timed byte it adds nothing.
    EXPECT_TRUE(sample(9000, 0, 0));
    EXPECT_EQ(40, estimator.kilobitsCounted());
  }

  // A reader that comes late finds the bytes waiting: they say nothing of
  // the line, however many there are (the seed alone once made 16 KB look
  // like 3742 kbit/s). A rectangle partly waiting counts at the pace of
  // the rest.
  TEST_F(LineSpeed, BytesFoundWaitingCountForNothing) {
    // The read that brings the rectangle's header holds all of it.
    arrive(16800, 115 * ms, false);
    estimator.beginSample(&in);
    arrive(100, 0);
    in.skip(16384);
    EXPECT_TRUE(estimator.endSample(&in));
    EXPECT_EQ(0, estimator.kbitsPerSecond());
    EXPECT_FALSE(estimator.haveEstimate());

    arrive(15000, 60 * ms);
    estimator.beginSample(&in);
    arrive(1448, 6 * ms);
    in.skip(16448);
    EXPECT_TRUE(estimator.endSample(&in));
    EXPECT_EQ(131, estimator.sampleKilobits());
    EXPECT_EQ(6 * ms * 16448 / 1448, estimator.sampleTicks());
    // Less than a window: the seed (35 ms) still counts.
    EXPECT_EQ(131 * 10000000 / (6 * ms * 16448 / 1448 + 35 * ms), estimator.kbitsPerSecond());
  }

  // Timed whole from a moment the socket was empty, a sample counts its
  // bytes read since then over the time until the last of them arrived,
  // round trip and all, however they were read.
  TEST_F(LineSpeed, WholeTimingFromAnEmptySocket) {
    estimator.socketRead(500, fakeNow, false);  // waiting before the moment
    estimator.beginSample(&in);
    estimator.socketRead(0, fakeNow, true);
    LineSpeedEstimator::Origin from = estimator.origin();
    EXPECT_TRUE(from.known);
    arrive(10000, 50 * ms, false);
    arrive(6884, 5 * ms, true);
    in.skip(17384);
    // 500 of the sample's bytes were read before the moment.
    EXPECT_EQ(16884 * 8 / 55, estimator.kbitsSince(from, &in));
    EXPECT_TRUE(estimator.endSample(&in, &from));
    EXPECT_EQ(135, estimator.sampleKilobits());
    EXPECT_EQ(55 * ms, estimator.sampleTicks());
    // Nothing read since the moment: nothing to count.
    estimator.beginSample(&in);
    from = estimator.origin();
    in.skip(100);
    EXPECT_EQ(0, estimator.kbitsSince(from, &in));
    EXPECT_FALSE(estimator.endSample(&in, &from));
  }

  // An answer timed whole that stands on its own is the figure from then
  // on: the seed and the samples before it go, later samples add to it.
  TEST_F(LineSpeed, StartingFromAnAnswerDropsTheSeedAndWhatCameBefore) {
    EXPECT_TRUE(sample(20000, 4, 40 * ms));  // 160 kilobits at 1 Mbit/s, by the reads
    estimator.beginSample(&in);
    estimator.socketRead(0, fakeNow, true);
    LineSpeedEstimator::Origin from = estimator.origin();
    arrive(16500, 66 * ms);
    in.skip(16500);
    EXPECT_TRUE(estimator.endSample(&in, &from));
    // Both samples and the seed: 292 kilobits over 160 + 66 + 35 ms.
    EXPECT_EQ(292LL * 10000000 / (261 * ms), estimator.kbitsPerSecond());
    estimator.startFromLastSample();
    EXPECT_EQ(132, estimator.kilobitsCounted());
    EXPECT_EQ(66 * ms, estimator.elapsedTicks());
    EXPECT_EQ(2000, estimator.kbitsPerSecond());
    EXPECT_TRUE(estimator.haveEstimate());
    // The seed stays out while later samples add up.
    EXPECT_TRUE(sample(16500, 4, 16 * ms));
    EXPECT_EQ(264, estimator.kilobitsCounted());
    EXPECT_EQ(130 * ms, estimator.elapsedTicks());
  }

  // The gap before an answer's first bytes holds the round trip and the
  // server's work: only the bytes after them are timed, from their
  // arrival. Timed, a first piece 200 ms after the request would set the
  // pace of a whole large rectangle at 2.3 Mbit/s on an 8 Mbit/s line.
  TEST_F(LineSpeed, AnAnswerIsTimedFromItsFirstBytes) {
    estimator.beginSample(&in);
    estimator.requestSent();
    arrive(1448, 200 * ms);
    for (int i = 0; i < 8; i++) arrive(10000, 10 * ms);
    in.skip(81448);
    EXPECT_TRUE(estimator.endSample(&in));
    EXPECT_EQ(651, estimator.sampleKilobits());
    EXPECT_EQ(80 * ms * 81448 / 80000, estimator.sampleTicks());
    EXPECT_LT(3000, estimator.kbitsPerSecond());
    // The first bytes alone: nothing timed.
    estimator.requestSent();
    EXPECT_FALSE(sample(1000, 1, 200 * ms));
  }

  // A sample of too few bytes to make a kilobit adds only time, and time
  // alone is no estimate, however much of it passed.
  TEST_F(LineSpeed, TimeAloneIsNoEstimate) {
    estimator.beginSample(&in);
    LineSpeedEstimator::Origin from = estimator.origin();
    arrive(100, 300 * ms);
    in.skip(100);
    EXPECT_TRUE(estimator.endSample(&in, &from));
    EXPECT_EQ(0, estimator.kilobitsCounted());
    EXPECT_LT(2000000, estimator.elapsedTicks());
    EXPECT_FALSE(estimator.haveEstimate());
  }

  TEST_F(LineSpeed, NeverAboveTwentyMegabits) {
    EXPECT_TRUE(sample(200000, 2, 1));
    EXPECT_EQ(1600, estimator.kilobitsCounted());
    EXPECT_EQ(20000, estimator.kbitsPerSecond());
  }

  // Beyond one second of waiting both figures shrink to one second's worth
  // and the rate stays.
  TEST_F(LineSpeed, LooksBackAboutOneSecond) {
    EXPECT_TRUE(sample(5000000, 1, 2000 * ms));
    EXPECT_EQ(40000, estimator.kilobitsCounted());
    EXPECT_EQ(20000000, estimator.elapsedTicks());
    estimator.beginSample(&in);
    EXPECT_EQ(20000, estimator.kilobitsCounted());
    EXPECT_EQ(10000000, estimator.elapsedTicks());
    EXPECT_EQ(20000, estimator.kbitsPerSecond());
  }

  TEST_F(LineSpeed, EstimateNeedsKilobitsOrTime) {
    EXPECT_TRUE(sample(16000, 2, ms));
    EXPECT_EQ(128, estimator.kilobitsCounted());
    EXPECT_FALSE(estimator.haveEstimate());
    EXPECT_FALSE(sample(250, 2, ms));
    EXPECT_FALSE(estimator.haveEstimate());
    EXPECT_TRUE(sample(9000, 2, ms));
    EXPECT_TRUE(estimator.haveEstimate());

    // The seed is no measurement: only 0.2 s of counted time is.
    for (int64_t ticks : {1650001, 2000001}) {
      LineSpeedEstimator slow(fakeClock);
      slow.socketRead(10, fakeNow, true);
      slow.beginSample(&in);
      fakeNow += ticks;
      slow.socketRead(2000, fakeNow, true);
      in.skip(2000);
      EXPECT_TRUE(slow.endSample(&in));
      EXPECT_EQ(16, slow.kilobitsCounted());
      EXPECT_EQ(ticks + 350000, slow.elapsedTicks());
      EXPECT_EQ(ticks > 2000000, slow.haveEstimate());
    }
  }

}
