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
  // first figure is seeded from the round trip of one sync. Times are
  // ticks of 100 ns on the monotonic clock.
  class LineSpeedEstimator : public rdr::FdInStream::ReadObserver {
  public:
    typedef int64_t (*Clock)();
    // A moment the socket was known to hold nothing, and the bytes read
    // from it by then.
    struct Origin {
      int64_t at = 0;
      uint64_t bytes = 0;
      bool known = false;
    };

    // clock (for the sync's round trip): null for the monotonic clock;
    // tests pass their own.
    explicit LineSpeedEstimator(Clock clock = nullptr);

    void pingSent();
    void pingReply();
    // The client asked for something the server answers: the first read
    // after it is not timed, since the gap before it holds the round trip
    // and the server's work, not the line's.
    void requestSent() { answerDue = true; }
    // Around each rectangle's body, or a run of rectangles taken as one.
    void beginSample(rdr::InStream* is);
    // True when the sample was counted. With from, the sample is timed
    // whole, from that moment to when its last bytes had arrived, instead
    // of by its reads: a floor for the line's speed that holds however
    // late it was read, round trip included.
    bool endSample(rdr::InStream* is, const Origin* from = nullptr);

    void socketRead(size_t bytes, int64_t at, bool drained) override;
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
    // Bytes read from the socket since from.
    uint64_t bytesReadSince(const Origin& from) const { return readBytes - from.bytes; }
    // The current sample's bytes so far over the time since from, in
    // kbit/s (0 when from is unknown).
    int64_t kbitsSince(const Origin& from, rdr::InStream* is) const;

    int64_t kbitsPerSecond() const;
    unsigned int latencyMs() const;
    bool haveEstimate() const;

    // What the last sample added (nothing when it did not count).
    int64_t sampleKilobits() const { return lastKilobits; }
    int64_t sampleTicks() const { return lastTicks; }
    int64_t elapsedTicks() const { return elapsed; }
    int64_t kilobitsCounted() const { return kilobits; }

  private:
    Clock clock;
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
    int64_t lastArrival;
    int64_t firstAnswerArrival;
    bool arrived;
    // The socket was empty at some moment since the latest bytes arrived.
    bool emptySince;
    // A request went out since the latest bytes arrived.
    bool answerDue;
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
