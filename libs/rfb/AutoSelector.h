#ifndef LIBS_RFB_AUTOSELECTOR_H
#define LIBS_RFB_AUTOSELECTOR_H

#include "lib2/rfb/PixelFormat.h"
#include "lib2/rfb/Region.h"
#include "libs/rfb/LineSpeedEstimator.h"

#include <cstdint>
#include <memory>

namespace rdr { class FdInStream; }

namespace rfb {

  class CConnection;
  class CMsgWriter;

  // Chooses the pixel format and preferred encoding one connection asks
  // for, from the options, what the server announced and the measured line
  // speed, and drives the update requests: one after the session has drawn
  // each update, a small one in Raw alone that measures the line (its
  // answer, however the server splits it, is one sample; it goes out again,
  // a few times, while its answer leaves no estimate, or one below the fast
  // line although the answer came faster than that), and from 4.0 on a
  // format change as a handshake of a flagged request and a sync whose
  // reply lets SetPixelFormat and the next request follow cleanly.
  //
  // A probe's answer timed whole, from a moment before the request when
  // the socket held nothing to the kernel's receive time of its last
  // bytes, less the least round trip of tiny replies (the security offer
  // after the version line, ServerInit after ClientInit, from 4.0 the
  // line-speed sync, each on the kernel's receive times), can only show
  // the line slower than it is, however late it was read or a relay or
  // tunnel held it back; the round trip stays in when the answer's first
  // bytes came sooner than it (they may be older than the request), unless
  // the answer came in one segment, or its first bytes (their segment's
  // arrival where the kernel tells it, else the first of several reads)
  // came after three quarters of it (a relay's bursts lengthen round trips
  // unevenly): such an answer is timed from three quarters of it. Where
  // the kernel tells when the answer's first segment arrived and what came
  // with it, the rest is timed from then: the server's time before it
  // answered (a refresh clock's) is not the line's. The highest of these
  // floors stands; where it shows a fast line the line is fast, at once
  // for an answer of some size, else once the latest two judged did.
  // Otherwise only the bytes that arrived while the answer was being read are timed:
  // an answer found already buffered proves nothing, and one that came in
  // one segment (a tunnel's) counts timed from its request only when the
  // probing ends without a figure.
  class AutoSelector {
  public:
    static constexpr uint32_t SYNC_ID_LINE_SPEED = 0x20ccd721;
    static constexpr uint32_t SYNC_ID_FORMAT_CHANGE = 0xf023a7c4;

    explicit AutoSelector(CConnection* conn, LineSpeedEstimator::Clock clock = nullptr);
    // Stops timing the connection's socket.
    ~AutoSelector();
    AutoSelector(const AutoSelector&) = delete;
    AutoSelector& operator=(const AutoSelector&) = delete;

    // The local display's format.
    void setNativePF(const PixelFormat& pf);
    // colourLevel: "full", or a PixelFormat::parse name such as "pal8";
    // one that does not parse throws "Bad ColourLevel" and keeps the
    // previous level. encodingsChanged: SetEncodings must go out again.
    void setOptions(bool autoSelect, bool fullColour, const char* colourLevel,
                    int preferredEncoding, bool encodingsChanged);
    // From the session's versionChosen, the viewer's version line just
    // sent: starts timing the connection's socket, so that the round trips
    // of the handshake's tiny replies are known.
    void versionChosen();
    // From the session's serverInit (which starts timing the socket if
    // versionChosen did not), then requestInitialUpdate last.
    void serverInit();
    void requestInitialUpdate();
    // Around every rectangle the connection reads; its area tells when the
    // line-speed probe has been answered.
    void beginRect();
    void endRect(const Rect& r);
    // Every sync message; throws ProtocolError for a format-change reply
    // with no change pending.
    void handleSync(uint32_t id, bool reply);
    // In the normal state, once the session has drawn the last update.
    void requestNextUpdate();

    // A server format that must be used as the full-colour format, or null.
    void setServerFullColourPF(const PixelFormat* pf);

    bool lossyAllowed() const;
    bool wantFullColour() const;
    const PixelFormat& chosenPF() const;
    int chooseEncoding() const;

    LineSpeedEstimator& estimator() { return estimator_; }
    const PixelFormat& fullColourPF() const { return fullColourPF_; }
    const PixelFormat& colourLevelPF() const { return colourLevelPF_; }
    int currentEncoding() const { return currentEncoding_; }
    // The server's own format from its initialisation message.
    const PixelFormat& serverFormat() const { return serverPF; }
    bool isFastLine() const { return fastLine; }
    // A line-speed probe awaits its answer.
    bool probing() const { return !probeArea.is_empty(); }

    // A pixel-format change is due.
    bool formatChange;

  private:
    // A probe's answer, once its area has arrived: how it was timed and
    // what the path it came over is.
    struct ProbeAnswer {
      enum Timed { None, Whole, FromFirstSegment };
      Timed timed = None;
      // From its request, less the round trip where that is safe.
      LineSpeedEstimator::Origin from;
      // Its first segment's arrival, where the kernel told it.
      LineSpeedEstimator::Origin start;
      int64_t replyRoundTrip = 0;
      // The best figure it shows, and the one timed from its request with
      // no round trip taken off.
      int64_t best = 0;
      int64_t fromRequest = 0;
      uint64_t bytes = 0;
      // The replies' round trip shows a local path, or one near it.
      bool localPath = false;
      bool nearPath = false;
      // It came in one segment of more than a network packet.
      bool atOnce = false;
      // Its first segment held its headers alone, over a near path.
      bool headersAlone = false;
      bool fast() const;
      const LineSpeedEstimator::Origin* timing() const;
    };

    // from (the probe's request), later by as much of the replies' round
    // trip as the answer's first bytes show to be the line's.
    LineSpeedEstimator::Origin pastReplyRoundTrip(LineSpeedEstimator::Origin from,
                                                  int64_t replyRoundTrip) const;
    ProbeAnswer timeProbeAnswer();
    // Counts the answer towards the small answers' proof of a fast line.
    void judgeProbeAnswer(const ProbeAnswer& a);
    // After its sample is counted: the line is fast, or the probe is due again.
    void decideAfterProbe(const ProbeAnswer& a);
    void update();
    void updateFullColourPF();
    void sendPixelFormat();
    void requestUpdate();
    CMsgWriter* writer() const;
    // The connection's socket stream, or null.
    rdr::FdInStream* socketStream() const;
    void observeSocket();
    // A tiny reply to what went out at sentAt (monotonic) has just been
    // read: its round trip, when the latest read ended with it.
    void replyRead(int64_t sentAt);

    CConnection* conn;  // not owned
    LineSpeedEstimator estimator_;
    PixelFormat nativePF;
    PixelFormat serverPF;
    PixelFormat fullColourPF_;
    PixelFormat colourLevelPF_;
    std::unique_ptr<PixelFormat> forcedPF;
    bool encodingChange;
    bool lastRequestWasFull;
    bool fastLine;
    bool incremental;
    bool autoSelect;
    bool fullColour;
    int preferredEncoding;
    int currentEncoding_;
    // The line-speed probe awaiting its area (empty when none), the part
    // of it that updates have brought since, and how often it was re-sent.
    Rect probeArea;
    Region probeArrived;
    int probeResends;
    // Its area has arrived with no estimate: the next request probes again.
    bool probeDue;
    // The sample of the current probe's answer is running.
    bool probeSampling;
    // The socket was empty then (as near before the probe as known).
    LineSpeedEstimator::Origin probeOrigin;
    // The socket's TCP segments with data by then.
    uint32_t probeSegments;
    // When the line-speed sync went out, on the monotonic clock.
    int64_t pingSentAt;
    // The probes' answers that had something to show of the line, and how
    // many of the latest of them in a row came faster than a fast line.
    int probesJudged;
    int probesFastInARow;
    // The fastest answer that came in one segment, timed from its request,
    // where nothing else timed it.
    LineSpeedEstimator::Timing heldAnswer;
  };

}

#endif
