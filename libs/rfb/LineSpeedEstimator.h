#ifndef LIBS_RFB_LINESPEEDESTIMATOR_H
#define LIBS_RFB_LINESPEEDESTIMATOR_H

#include "lib1/rdr/FdInStream.h"

#include <cstdint>

namespace rfb {

  // Measures how fast framebuffer data arrives. The time is taken from the
  // socket's reads, not from when the client got round to them: a read
  // that follows one which left the socket empty brought bytes that all
  // arrived since the bytes before them did, so they are timed over that
  // gap, on the kernel's receive times; the first read after a request is
  // not, so an answer is timed from the arrival of its first bytes to the
  // arrival of its last. A rectangle's bytes found already
  // waiting count at the pace of its timed ones, and not at all when none
  // was timed, so a client that reads late never makes the line look
  // faster, and decoding and drawing do not make it look slower. The
  // figure is seeded from the round trip of one sync until about 64 KB
  // have been counted, or a whole answer timed on its own; from then on it
  // is theirs alone, over about the latest 64 KB, so that it follows a
  // line that changes speed.
  // Times are ticks of 100 ns on the monotonic clock.
  class LineSpeedEstimator : public rdr::FdInStream::ReadObserver {
  public:
    typedef int64_t (*Clock)();
    // A moment, and the bytes of the socket that had arrived by then: every
    // later byte arrived after it (as when the socket was found empty).
    struct Origin {
      int64_t at = 0;
      uint64_t bytes = 0;
      bool known = false;
    };

    // Bytes, and the time they took to arrive.
    struct Timing {
      uint64_t bytes = 0;
      int64_t ticks = 0;
      // In kbit/s; 0 for no bytes.
      int64_t kbits() const;
    };

    // clock (for the sync's round trip): null for the monotonic clock;
    // tests pass their own.
    explicit LineSpeedEstimator(Clock clock = nullptr);

    void pingSent();
    void pingReply();
    // The client asked for something the server answers: the first read
    // after it is not timed, since the gap before it holds the round trip
    // and the server's work, not the line's. For an answer to be timed
    // (timed), that read also learns when the answer began to arrive.
    void requestSent(bool timed = false) {
      answerDue = true;
      timeAnswer = timed;
      startOfAnswer = Origin();
    }
    // Around each rectangle's body, or a run of rectangles taken as one.
    void beginSample(rdr::InStream* is);
    // True when the sample was counted. With from, the sample is timed
    // whole, from that moment to when its last bytes had arrived, instead
    // of by its reads: a floor for the line's speed that holds however
    // late it was read, round trip included.
    bool endSample(rdr::InStream* is, const Origin* from = nullptr);
    // Before endSample: the latest read brought bytes of what follows the
    // sample too, so its time may hold the server's pause before them (a
    // server encoding its next rectangle): it is not timed.
    void readWentPastSample();

    void socketRead(size_t bytes, int64_t at, bool drained) override;
    // The first read after a request also learns when the first segment
    // of the answer arrived, however late it is read.
    bool wantFirstArrival() const override { return answerDue && timeAnswer; }
    void firstArrival(int64_t at, size_t bytes) override;
    // Round trips of tiny replies, on the kernel's receive times: the
    // first bytes read after sentAt (monotonic) are taken as the reply to
    // what went out then, and replyRoundTrip adds one measured otherwise.
    void awaitReply(int64_t sentAt) { replySentAt = sentAt; }
    void replyRoundTrip(int64_t ticks);
    // The least of them (-1: none).
    int64_t leastReplyRoundTrip() const { return leastReply; }
    Origin origin() const { return empty; }
    // When the latest bytes read had arrived, and those of the first read
    // after the latest request.
    int64_t latestArrival() const { return lastArrival; }
    int64_t answerArrival() const { return firstAnswerArrival; }
    // When the first segment of the latest answer arrived, with the bytes
    // that came with it, where the kernel told (known), so that the rest of
    // the answer can be timed from there, its server's time before it left
    // out.
    Origin answerStart() const { return startOfAnswer; }
    // Bytes read from the socket since from.
    uint64_t bytesReadSince(const Origin& from) const { return readBytes - from.bytes; }
    // The current sample's bytes so far read since from, and the time
    // from it until the last of them arrived (nothing when from is
    // unknown).
    Timing timingSince(const Origin& from, rdr::InStream* is) const;
    int64_t kbitsSince(const Origin& from, rdr::InStream* is) const { return timingSince(from, is).kbits(); }
    // Counts bytes and their time as endSample counts a sample.
    void count(const Timing& sample);
    // The last sample timed a whole answer large enough to stand on its
    // own: from now on the figure starts from it alone, with no seed.
    void startFromLastSample();

    int64_t kbitsPerSecond() const;
    unsigned int latencyMs() const;
    bool haveEstimate() const;

    // The current sample's pace by the reads timed so far, in kbit/s (0:
    // none was).
    int64_t kbitsByReads() const;
    // What the last sample added (nothing when it did not count).
    int64_t sampleKilobits() const { return lastKilobits; }
    int64_t sampleTicks() const { return lastTicks; }
    // The figure's time: what was measured, and the seed while it counts.
    int64_t elapsedTicks() const;
    int64_t kilobitsCounted() const { return kilobits; }

  private:
    Clock clock;
    int64_t seed;
    bool seedCounts;
    // The time the counted kilobits took, at least kilobits × 500 ticks.
    int64_t elapsed;
    int64_t kilobits;
    int64_t mark;
    int64_t roundTrip;
    int sampleStart;
    bool sampling;
    // The socket's reads: bytes in all, those that arrived in a timed gap
    // and the time of those gaps, and when the latest bytes arrived.
    uint64_t readBytes;
    uint64_t timedBytes;
    int64_t timedTicks;
    // What the latest read added to them.
    uint64_t lastReadTimedBytes;
    int64_t lastReadTimedTicks;
    int64_t lastArrival;
    int64_t firstAnswerArrival;
    Origin startOfAnswer;
    bool arrived;
    // The socket was empty at some moment since the latest bytes arrived.
    bool emptySince;
    // A request went out and no byte was read since.
    bool answerDue;
    bool timeAnswer;
    Origin empty;
    int64_t replySentAt;
    int64_t leastReply;
    // The timed figures when the current sample began.
    uint64_t startTimedBytes;
    int64_t startTimedTicks;
    int64_t lastKilobits;
    int64_t lastTicks;
  };

}

#endif
