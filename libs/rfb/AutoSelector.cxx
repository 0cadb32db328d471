#include "libs/rfb/AutoSelector.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/FdInStream.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/Messages.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>
#include <climits>
#include <strings.h>

namespace rfb {

  namespace {

    plat::LogWriter vlog("AutoSelector");

    const bool messagesRegistered = (initMessages(), true);

    plat::BoolParameter autoSelectLossy("AutoSelectLossy",
                                        plat::TextKey("rfb_param_allowselectlossy"), true);

    const int64_t fastLineKbits = 3000;
    // The assisted request asks for about this many bytes of Raw pixels.
    const int assistedRequestBytes = 16384;
    // A server that sends several updates for one request may answer the
    // probe with another update; the probe is sent again at most this
    // often while no estimate forms.
    const int maxProbeResends = 3;
    // An answer timed whole proves a fast line on its own only when it is
    // more than a few network packets (8 KB): bytes of something else
    // already on their way when the probe went out could make up a few.
    const int64_t provingKilobits = 65;
    // The most a network packet carries; only a local hop (loopback, a
    // relay on this machine) delivers more in one TCP segment.
    const uint64_t packetBytes = 1500;
    // A round trip this short is a path local end to end: an answer that
    // came in one segment over it came fast, whatever the server's work.
    const int64_t localRoundTrip = 20000;  // 2 ms
    // An answer's first segment this small holds its headers alone, which
    // the server wrote before the rest: nothing between held the two
    // together, so the rest's time after it is the line's. Only over a
    // path this near, as a loaded machine stretches a local path's.
    const uint64_t headerBytes = 64;
    const int64_t nearRoundTrip = 200000;  // 20 ms

  }

  bool AutoSelector::ProbeAnswer::fast() const { return best > fastLineKbits; }

  const LineSpeedEstimator::Origin* AutoSelector::ProbeAnswer::timing() const {
    if (timed == Whole) return &from;
    return timed == FromFirstSegment ? &start : nullptr;
  }

  AutoSelector::AutoSelector(CConnection* c, LineSpeedEstimator::Clock clock)
    : formatChange(true), conn(c), estimator_(clock), colourLevelPF_(PixelFormat::pal8()),
      encodingChange(true), lastRequestWasFull(false), fastLine(false), incremental(false),
      autoSelect(true), fullColour(false), preferredEncoding(encodingZRLE), currentEncoding_(0),
      probeResends(0), probeDue(false), probeSampling(false), probeSegments(0),
      pingSentAt(0), probesJudged(0), probesFastInARow(0) {}

  AutoSelector::~AutoSelector() {
    if (rdr::FdInStream* socket = socketStream()) socket->setReadObserver(nullptr);
  }

  CMsgWriter* AutoSelector::writer() const {
    return static_cast<CMsgWriter*>(conn->writer());
  }

  rdr::FdInStream* AutoSelector::socketStream() const {
    io::Io* io = conn->getIo();
    return io ? dynamic_cast<rdr::FdInStream*>(io->inStream) : nullptr;
  }

  void AutoSelector::observeSocket() {
    if (rdr::FdInStream* socket = socketStream()) socket->setReadObserver(&estimator_);
  }

  void AutoSelector::replyRead(int64_t sentAt) {
    rdr::FdInStream* socket = socketStream();
    // Only a reply that ended the latest read arrived when that read's
    // bytes did; a read's own time could be any time later. A round trip
    // too long would make answers look fast, so any doubt drops it.
    if (!socket || !socket->kernelReceiveTimes() || sentAt <= 0 || socket->avail() > 0 ||
        conn->getInStream()->avail() > 0)
      return;
    estimator_.replyRoundTrip(estimator_.latestArrival() - sentAt);
  }

  void AutoSelector::setNativePF(const PixelFormat& pf) {
    nativePF = pf;
    updateFullColourPF();
  }

  void AutoSelector::setOptions(bool s, bool f, const char* level, int preferred, bool changed) {
    if (changed) encodingChange = true;
    autoSelect = s && !conn->ard;
    fullColour = f || (level && strcasecmp(level, "full") == 0);
    if (!fullColour) {
      // A failed parse leaves part of its result behind, so it works on a copy.
      PixelFormat parsed;
      if (!level || !parsed.parse(level)) throw plat::Exception("Bad ColourLevel");
      colourLevelPF_ = parsed;
    }
    preferredEncoding = preferred;
    if (!autoSelect) fastLine = false;
    update();
  }

  bool AutoSelector::lossyAllowed() const {
    if (!autoSelectLossy) return false;
    const std::vector<int>& list = conn->peerEncodings;
    return std::find(list.begin(), list.end(), encodingJRLE) != list.end();
  }

  bool AutoSelector::wantFullColour() const {
    return fullColour || forcedPF || (autoSelect && (fastLine || lossyAllowed()));
  }

  const PixelFormat& AutoSelector::chosenPF() const {
    return wantFullColour() ? fullColourPF_ : colourLevelPF_;
  }

  int AutoSelector::chooseEncoding() const {
    if (conn->ard) return encodingZlib;
    if (!autoSelect) return preferredEncoding;
    if (fastLine) return encodingTRLE;
    return lossyAllowed() ? encodingJRLE : encodingZRLE;
  }

  void AutoSelector::updateFullColourPF() {
    if (forcedPF) {
      fullColourPF_ = *forcedPF;
    } else if (serverPF.bpp < nativePF.bpp ||
               (serverPF.bpp == nativePF.bpp && serverPF.depth < nativePF.depth)) {
      fullColourPF_ = serverPF;
    } else {
      fullColourPF_ = nativePF;
    }
    if (!fullColourPF_.toNativeEndian()) fullColourPF_.bigEndian = false;
    update();
  }

  void AutoSelector::setServerFullColourPF(const PixelFormat* pf) {
    forcedPF.reset(pf ? new PixelFormat(*pf) : nullptr);
    updateFullColourPF();
  }

  void AutoSelector::update() {
    if (estimator_.kbitsPerSecond() > fastLineKbits) fastLine = true;
    int e = chooseEncoding();
    if (e != currentEncoding_) {
      // The lossy picture is replaced by a full update in the new encoding.
      if (currentEncoding_ == encodingJRLE) incremental = false;
      currentEncoding_ = e;
      encodingChange = true;
    }
    if (encodingChange && conn->state() == CConnection::stateNormal) {
      vlog.info("Requesting %s encoding (line speed %d kbit/s)", encodingName(currentEncoding_),
                static_cast<int>(estimator_.kbitsPerSecond()));
      writer()->setPreferredEncoding(currentEncoding_);
      encodingChange = false;
    }
    if (formatChange) return;
    if (conn->pixelFormat().equal(chosenPF())) return;
    if (autoSelect && wantFullColour())
      vlog.info("Requesting full colour (line speed %d kbit/s)",
                static_cast<int>(estimator_.kbitsPerSecond()));
    formatChange = true;
    CMsgWriter* w = writer();
    if (!w || conn->majorVersion() < 4) return;
    estimator_.requestSent();
    w->writeFramebufferUpdateRequest(Rect(0, 0, conn->width(), conn->height()), false, true);
    w->writeSync(SYNC_ID_FORMAT_CHANGE, false);
  }

  void AutoSelector::sendPixelFormat() {
    if (!formatChange || !writer()) return;
    conn->setPixelFormat(chosenPF());
    char text[PixelFormat::printBufferSize] = "";
    conn->pixelFormat().print(text);
    vlog.info("Using pixel format %s", text);
    writer()->writeSetPixelFormat(conn->pixelFormat());
    formatChange = false;
    incremental = false;
  }

  void AutoSelector::requestUpdate() {
    if (!writer()) return;
    update();
    sendPixelFormat();
    int width = conn->width(), height = conn->height();
    Rect r(0, 0, width, height);
    bool inc = incremental;
    // A line once fast stays fast: a probe could change nothing.
    if (autoSelect && inc && !fastLine &&
        (probeDue || (lastRequestWasFull && !estimator_.haveEstimate()))) {
      inc = false;
      if (!lastRequestWasFull) probeResends++;
      probeDue = false;
      int bytesPerPixel = std::max(conn->pixelFormat().bpp / 8, 1);
      int w = std::max(width, 1);
      int rows = std::min(std::max(height, 1), (assistedRequestBytes / bytesPerPixel + w - 1) / w);
      r = Rect(0, 0, width, rows);
      // Raw alone, so that the answer holds the pixels' bytes however the
      // server chooses among encodings (a flat strip in a fill encoding
      // would be a few bytes, too few to measure).
      writer()->setOnlyEncoding(encodingRaw);
      vlog.info("Making Assisted Line-Speed estimation request, height %d", rows);
      encodingChange = true;
      probeArea = r;
      probeArrived.clear();
      probeSampling = false;
      // Nothing of the answer can arrive before this; a segment counted
      // before the socket was found empty is no part of it.
      rdr::FdInStream* socket = socketStream();
      probeSegments = socket ? socket->segmentsReceived() : 0;
      if (socket) socket->checkDrained();
      probeOrigin = estimator_.origin();
    }
    estimator_.requestSent(probing());
    writer()->writeFramebufferUpdateRequest(r, inc, false);
    lastRequestWasFull = !incremental;
    incremental = true;
  }

  void AutoSelector::versionChosen() {
    observeSocket();
    // The server says nothing more until the viewer has chosen from its
    // offer: the first bytes to come are the offer alone, unless the
    // server sent it early and it is already here.
    rdr::FdInStream* socket = socketStream();
    if (!socket || !socket->kernelReceiveTimes() || socket->avail() > 0 ||
        conn->getInStream()->avail() > 0)
      return;
    socket->checkDrained();
    if (estimator_.origin().known) estimator_.awaitReply(plat::monotonicTime());
  }

  void AutoSelector::serverInit() {
    observeSocket();
    replyRead(conn->clientInitSent());
    serverPF = conn->pixelFormat();
    if (!serverPF.trueColour || conn->ard) setServerFullColourPF(&serverPF);
    updateFullColourPF();
    sendPixelFormat();
  }

  void AutoSelector::requestInitialUpdate() {
    if (!writer()) return;
    if (conn->majorVersion() >= 4) {
      estimator_.pingSent();
      writer()->writeSync(SYNC_ID_LINE_SPEED, false);
      pingSentAt = plat::monotonicTime();
    }
    requestUpdate();
  }

  // The probe's answer is one sample from the first rectangle after the
  // probe until its area has arrived, in whatever encoding and rectangles:
  // a server that sends one-colour tiles on their own splits it into
  // pieces each too small to count.
  void AutoSelector::beginRect() {
    if (probeSampling) return;
    probeSampling = !probeArea.is_empty();
    estimator_.beginSample(conn->getInStream());
  }

  // Once the probe's area has arrived, and still no estimate exists, the
  // next request probes again: some servers answer a probe within an
  // update meant for an earlier request. Until then its answer may still
  // be on its way, and a second probe would only overlap it.
  void AutoSelector::endRect(const Rect& r) {
    rdr::InStream* is = conn->getInStream();
    rdr::FdInStream* socket = socketStream();
    // What follows the sample may have come after the server paused.
    bool readPast = is->avail() > 0 || (socket && socket->avail() > 0);
    if (!probeSampling) {
      if (readPast) estimator_.readWentPastSample();
      estimator_.endSample(is);
      return;
    }
    probeArrived.setUnion(probeArrived, Region(r.intersect(probeArea)));
    Region missing(probeArea.intersect(Rect(0, 0, conn->width(), conn->height())));
    missing.setSubtract(missing, probeArrived);
    if (!missing.is_empty()) return;
    probeArea = Rect();
    probeSampling = false;
    if (readPast) estimator_.readWentPastSample();
    ProbeAnswer answer = timeProbeAnswer();
    judgeProbeAnswer(answer);
    estimator_.endSample(is, answer.timing());
    decideAfterProbe(answer);
  }

  // No answer comes sooner than a round trip after its request: its delay
  // after the request is the round trip, the server's work and the line's
  // time for its bytes, however a relay or a tunnel (which hands over whole
  // packets, even the whole answer in one TCP segment) held them back. Less
  // the round trip of tiny replies, what is left bounds the line's time
  // from above; an earlier answer of the same size would take the line's
  // time out as well. An answer in several segments whose first came
  // sooner than that round trip may hold bytes on their way before the
  // request: then the round trip stays in.
  LineSpeedEstimator::Origin AutoSelector::pastReplyRoundTrip(LineSpeedEstimator::Origin from,
                                                               int64_t replyRoundTrip) const {
    if (replyRoundTrip <= 0) return from;
    LineSpeedEstimator::Origin start = estimator_.answerStart();
    int64_t firstDelay = (start.known ? start.at : estimator_.answerArrival()) - probeOrigin.at;
    int64_t leastLineRoundTrip = replyRoundTrip - replyRoundTrip / 4;
    // An answer whose first bytes came sooner than that round trip shows
    // that the replies held the server's own delay (a server slow to set a
    // session up): then none of it is taken off.
    if (firstDelay >= replyRoundTrip) {
      from.at = std::max(from.at, probeOrigin.at + replyRoundTrip);
    } else if (firstDelay >= leastLineRoundTrip &&
               (start.known || estimator_.answerArrival() < estimator_.latestArrival())) {
      // A relay that forwards in bursts lengthens each round trip by up
      // to a burst's period, so the least reply may have come a little
      // later than the answer's first bytes, which then are the answer's
      // own. The line's round trip is still at least three quarters of
      // the reply's: the answer is timed from there, not from its first
      // bytes, which a burst brings after the line took a period over them.
      from.at = std::max(from.at, probeOrigin.at + leastLineRoundTrip);
    }
    return from;
  }

  // Where the kernel told when the answer's first segment arrived and what
  // came with it, the rest of the answer is timed from there: the line
  // carried it after that segment, whatever the server took before (a
  // refresh clock's wait) and however late it was read. One that came in
  // one segment, more than a network packet holds, counts as fast on its
  // own only over a local path.
  AutoSelector::ProbeAnswer AutoSelector::timeProbeAnswer() {
    rdr::InStream* is = conn->getInStream();
    rdr::FdInStream* socket = socketStream();
    ProbeAnswer a;
    a.replyRoundTrip = estimator_.leastReplyRoundTrip();
    a.localPath = a.replyRoundTrip > 0 && a.replyRoundTrip < localRoundTrip;
    a.nearPath = a.replyRoundTrip > 0 && a.replyRoundTrip < nearRoundTrip;
    a.start = estimator_.answerStart();
    a.bytes = estimator_.bytesReadSince(probeOrigin);
    a.atOnce = socket && probeSegments > 0 && socket->segmentsReceived() - probeSegments == 1 &&
               a.bytes > packetBytes;
    a.headersAlone = a.nearPath && a.start.known && probeOrigin.known &&
                     a.start.bytes - probeOrigin.bytes <= headerBytes;
    // No line brings an answer sooner after its request than it carries
    // its bytes: timed so, with no reply's round trip taken off, an answer
    // can only show a line slower than it is.
    LineSpeedEstimator::Origin request = probeOrigin;
    if (socket) request.at += socket->leastRoundTrip();
    a.fromRequest = estimator_.kbitsSince(request, is);
    a.from = pastReplyRoundTrip(request, a.replyRoundTrip);
    int64_t whole = estimator_.kbitsSince(a.from, is);
    if (!a.localPath && !a.headersAlone && a.from.known) {
      // Across a line nothing shorter than that span times the answer: a
      // relay, a tunnel or a server that fell behind hands over what the
      // line carried over a while in pieces that reach the socket a hair
      // apart, so the answer's own first segment, or a read that follows
      // it, may stand at any point of the line's time for the rest.
      a.timed = ProbeAnswer::Whole;
      a.best = whole;
      return a;
    }
    // Over a local path, or after the answer's headers came alone, the
    // answer's delay is the server's: where the kernel told when its first
    // segment arrived, the rest is timed from there, else (over a local
    // path) by the reads, or from its request. The highest stands.
    int64_t own = a.start.known && estimator_.bytesReadSince(a.start) >= packetBytes
                      ? estimator_.kbitsSince(a.start, is) : 0;
    a.best = a.localPath ? estimator_.kbitsByReads() : 0;
    if (own > a.best) {
      a.timed = ProbeAnswer::FromFirstSegment;
      a.best = own;
    }
    // Timed from its request, an answer holds the server's time too: too
    // slow a figure to keep while a later probe may show the line better.
    // One that came in one segment (a tunnel's) has nothing else to time
    // it: the best of them is kept for when the probing ends.
    if (whole > a.best && whole > fastLineKbits) {
      a.timed = ProbeAnswer::Whole;
      a.best = whole;
    } else if (a.atOnce && a.best == 0 && whole > heldAnswer.kbits()) {
      heldAnswer = estimator_.timingSince(a.from, is);
    }
    return a;
  }

  // Across a line a small answer's time less a reply's round trip is
  // mostly that round trip's jitter: small answers add up to a proof there
  // only as timed from their requests. Over a path near a local one an
  // answer whose bytes all came with its first segment (read late, a
  // server's headers and pixels merge in the socket) has no arrivals of
  // its own: timed from its request it holds the server's wait, so a slow
  // figure from it tells nothing.
  void AutoSelector::judgeProbeAnswer(const ProbeAnswer& a) {
    bool judgedFast = a.localPath || a.headersAlone ? a.fast() : a.fromRequest > fastLineKbits;
    bool untimed = !judgedFast && a.nearPath && a.start.known && estimator_.bytesReadSince(a.start) == 0;
    if (untimed) return;
    probesJudged++;
    probesFastInARow = judgedFast ? probesFastInARow + 1 : 0;
  }

  // The figure starts from a seed (on 4.x the line-speed sync's round
  // trip, up to 50 ms when its reply was read late) until more than a few
  // kilobits are counted. An answer too small to pass that (a screen of a
  // few pixels) that came faster than a fast line needs says little next
  // to the seed, so while the estimate stays below the fast line the probe
  // goes out again.
  void AutoSelector::decideAfterProbe(const ProbeAnswer& a) {
    bool sizeable = estimator_.sampleKilobits() > provingKilobits;
    // An answer of some size timed whole is the line's figure: the seed
    // and the samples before it (the first update's, read in bunches) only
    // blur it.
    if (a.timing() && sizeable) estimator_.startFromLastSample();
    // Over a local path nothing in flight before the request can make up
    // an answer of more than a packet: timed from its request, it proves
    // a fast line whatever its size.
    bool provenFromRequest = a.localPath && a.bytes > packetBytes && a.fromRequest > fastLineKbits;
    if ((a.fast() && sizeable) || provenFromRequest) {
      // A floor for the line's speed, whatever the seed makes of it.
      if (a.timed == ProbeAnswer::Whole && a.atOnce)
        vlog.info("Line-speed probe answered in one piece of %d bytes: taking the line as fast",
                  static_cast<int>(std::min<uint64_t>(a.bytes, INT_MAX)));
      else
        vlog.info("Line-speed probe answered at %d kbit/s or more: taking the line as fast",
                  static_cast<int>(std::min<int64_t>(a.best, INT_MAX)));
      fastLine = true;
      return;
    }
    if (estimator_.kbitsPerSecond() > fastLineKbits) return;
    int64_t kilobits = estimator_.sampleKilobits();
    bool arrivedFast = a.fast() || (kilobits > 0 &&
                                    kilobits * plat::ticksPerSecond > fastLineKbits * estimator_.sampleTicks());
    if (probeResends < maxProbeResends) {
      probeDue = !estimator_.haveEstimate() || arrivedFast;
    } else if (probesJudged > 0 && probesFastInARow >= std::min(probesJudged, 2)) {
      // Answers too small to lift the figure past its seed (a screen of a
      // few pixels), yet the latest two that had anything to show (or the
      // one) arrived sooner after their requests than a fast line could
      // have carried them, or in one piece. Earlier ones may have been
      // updates meant for earlier requests (a server changing its size).
      vlog.info("The latest line-speed probes answered faster than a fast line: taking the line as fast");
      fastLine = true;
    } else if (!estimator_.haveEstimate() && heldAnswer.bytes > 0) {
      estimator_.count(heldAnswer);
    }
  }

  void AutoSelector::handleSync(uint32_t id, bool reply) {
    if (!reply) return;
    if (id == SYNC_ID_LINE_SPEED) {
      estimator_.pingReply();
      replyRead(pingSentAt);
    } else if (id == SYNC_ID_FORMAT_CHANGE) {
      if (!formatChange) throw ProtocolError("SYNC_ID_FORMAT_CHANGE ack but !formatChange?");
      requestUpdate();
    }
  }

  void AutoSelector::requestNextUpdate() {
    update();
    if (formatChange && conn->majorVersion() >= 4) return;
    requestUpdate();
  }

}
