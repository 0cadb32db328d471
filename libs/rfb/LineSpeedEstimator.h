#ifndef LIBS_RFB_LINESPEEDESTIMATOR_H
#define LIBS_RFB_LINESPEEDESTIMATOR_H

#include <cstdint>

namespace rdr { class InStream; }

namespace rfb {

  // Measures how fast framebuffer data arrives: the bytes of each rectangle
  // over the time the client spent waiting for the network while it
  // arrived, so that decoding and drawing do not lower the figure. The
  // first figure is seeded from the round trip of one sync. Times are
  // ticks of 100 ns on the monotonic clock.
  class LineSpeedEstimator {
  public:
    typedef int64_t (*Clock)();
    // clock: null for the monotonic clock; tests pass their own.
    explicit LineSpeedEstimator(Clock clock = nullptr);

    void pingSent();
    void pingReply();
    // Around each rectangle's body.
    void beginSample(rdr::InStream* is);
    // True when the sample was counted.
    bool endSample(rdr::InStream* is);
    // Around each wait for the network, while a sample runs.
    void readStart();
    void readEnd();

    int64_t kbitsPerSecond() const;
    unsigned int latencyMs() const;
    bool haveEstimate() const;

    // A wait for input began during the last sample (or the current one).
    bool sampleWaited() const { return waited; }
    // The time waited for the network during the last sample (or the current one).
    int64_t sampleBusyTicks() const { return busy; }
    int64_t elapsedTicks() const { return elapsed; }
    int64_t kilobitsCounted() const { return kilobits; }

  private:
    Clock clock;
    int64_t elapsed;
    int64_t kilobits;
    int64_t busy;
    int64_t mark;
    int64_t roundTrip;
    int sampleStart;
    bool waited;
    bool sampling;
  };

}

#endif
