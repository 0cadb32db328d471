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
    // Replies this quick cross no line that carries less than a fast one.
    const int64_t localRoundTrip = 2 * plat::ticksPerMs;
    // A line of up to this rate behind a shaper must not pass for a fast
    // one: through its token bucket (of up to 256 KB) and 64 KB that a
    // relay or a router's buffer held back meanwhile it passes no more
    // than burstBytes beyond its rate.
    const int64_t shapedKbits = 2000;
    const int64_t burstBytes = 262144 + 65536;
    // Probes of the most go on while their answers fill the meter this
    // much beyond the round's best: two in a row that do not end the
    // round, as the fast line would take too long to show (one may have
    // waited for a lost segment's second sending).
    const int64_t meterStep = 16384;
    // A round's probes ask for this much of Raw pixels at first, four
    // times more each time, up to the most.
    const int firstProbeBytes = 16384;
    const int mostProbeBytes = 262144;
    // An answer that began this long after its request waited for the
    // server's own clock, through which the meter empties: the next probe
    // asks for so much that its answer alone passes a shaper's burst on a
    // line of twice the fast one's rate.
    const int64_t serverWaitTicks = 500 * plat::ticksPerMs;
    const int tickProbeBytes = 524288;
    const int64_t firstRoundInterval = 2 * plat::ticksPerSecond;
    const int64_t mostRoundInterval = 60 * plat::ticksPerSecond;
    // A round waits for the user to have typed or clicked nothing for this
    // long: a key's echo would wait behind the probes' answers.
    const int64_t quietTicks = plat::ticksPerSecond;
    // Before 4.0, a probe whose area has not all come this long after the
    // latest byte was answered in part: the session asks on without it.
    const int64_t partAnswerTicks = 5 * plat::ticksPerSecond;
    // A round's answers are at most this share of what the line carries
    // until the next (in thousandths): 8 makes that its bytes over the
    // line's kbit/s, in seconds.
    const int64_t roundShare = 8;
    const int64_t leastBudgetKbits = 256;
  }

  AutoSelector::AutoSelector(CConnection* c, LineSpeedEstimator::Clock clock_)
    : formatChange(true), conn(c), clock(clock_ ? clock_ : plat::monotonicTime), estimator_(clock, shapedKbits),
      colourLevelPF_(PixelFormat::pal8()),
      encodingChange(true), fastLine(false), incremental(false), autoSelect(true), fullColour(false),
      preferredEncoding(encodingZRLE), currentEncoding_(0), probeAnswered(false), probeNext(false), probeWhole(false),
      probeBytes(firstProbeBytes), wholePending(false), nextRound(0), roundInterval(firstRoundInterval),
      roundMeter(0), roundStalls(0), pingSentAt(0) {}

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
    // bytes did; any doubt drops it.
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
    if (!autoSelect) {
      // Once it is on again, the line is judged by what comes after.
      fastLine = false;
      // Nor does the round under way go on: the next starts at the first
      // size, and a probe still awaited only holds the next one back.
      probeNext = false;
      probeAnswered = false;
      probeOfRound = false;
      probeBytes = firstProbeBytes;
      wholeCameFast = false;
      estimator_.emptyMeter();
    }
    update();
  }

  bool AutoSelector::formatChangeUnderWay() const {
    // Also while the new format goes out, on every version: the session's
    // format is the new one before SetPixelFormat is written, and a size
    // the session applies then may ask for a refresh.
    return formatChange && (conn->majorVersion() >= 4 || formatGoingOut);
  }

  bool AutoSelector::lossyAllowed() const {
    if (!autoSelectLossy) return false;
    const std::vector<int>& list = conn->peerEncodings;
    return std::find(list.begin(), list.end(), encodingJRLE) != list.end();
  }

  bool AutoSelector::wantFullColour() const {
    return fullColour || forcedPF || (autoSelect && (fastLine || lossyAllowed()));
  }

  int64_t AutoSelector::lineKbits() const {
    // The level in use: a change of level may wait for the next update.
    return lineKbitsAt(conn->pixelFormat());
  }

  int64_t AutoSelector::lineKbitsAt(const PixelFormat& level) const {
    // Answers that a shaper's burst let pass come faster than its line:
    // while the colour level is kept for a slow line, the figure says no
    // more than that.
    int64_t kbits = estimator_.kbitsPerSecond();
    bool keptForTheLine = autoSelect && !fullColour && !forcedPF && !level.equal(fullColourPF_);
    return keptForTheLine ? std::min(kbits, fastLineKbits) : kbits;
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
    int64_t reply = estimator_.fastestReply();
    if (judgesLine() && reply > 0 && reply < localRoundTrip) {
      vlog.info("A reply came back within %d ms: taking the line as fast",
                static_cast<int>(localRoundTrip / plat::ticksPerMs));
      fastLine = true;
    }
    int e = chooseEncoding();
    if (e != currentEncoding_) {
      // The lossy picture is replaced by a full update in the new encoding.
      if (currentEncoding_ == encodingJRLE) incremental = false;
      currentEncoding_ = e;
      encodingChange = true;
    }
    // A probe due next or awaited lists Raw alone; the chosen encoding
    // follows the round's last.
    if (encodingChange && conn->state() == CConnection::stateNormal && !probeDue() && !(probing() && probeOfRound)) {
      vlog.info("Requesting %s encoding (line speed %d kbit/s)", encodingName(currentEncoding_),
                static_cast<int>(lineKbitsAt(chosenPF())));
      writer()->setPreferredEncoding(currentEncoding_);
      encodingChange = false;
    }
    if (formatChange) return;
    if (conn->pixelFormat().equal(chosenPF())) return;
    // A framed change waits for a probe's answer: its sync's reply would
    // wait behind it, and what the server sends unasked meanwhile would
    // come in the old format after that reply.
    if (probing() && conn->majorVersion() >= 4) return;
    if (autoSelect && wantFullColour())
      vlog.info("Requesting full colour (line speed %d kbit/s)", static_cast<int>(lineKbitsAt(chosenPF())));
    formatChange = true;
    CMsgWriter* w = writer();
    if (!w || conn->majorVersion() < 4) return;
    beginAnswer();
    w->writeFramebufferUpdateRequest(Rect(0, 0, conn->width(), conn->height()), false, true);
    w->writeSync(SYNC_ID_FORMAT_CHANGE, false);
    formatSyncPending = true;
  }

  void AutoSelector::sendPixelFormat() {
    if (!formatChange || !writer()) return;
    struct GoingOut {
      explicit GoingOut(bool& f) : flag(f) { flag = true; }
      ~GoingOut() { flag = false; }
      bool& flag;
    } goingOut(formatGoingOut);
    conn->setPixelFormat(chosenPF());
    char text[PixelFormat::printBufferSize] = "";
    conn->pixelFormat().print(text);
    vlog.info("Using pixel format %s", text);
    writer()->writeSetPixelFormat(conn->pixelFormat());
    formatChange = false;
    incremental = false;
  }

  bool AutoSelector::probeDue() const {
    if (!judgesLine() || !incremental || probing() || partAnswers) return false;
    return probeNext || clock() >= std::max(nextRound, quietUntil);
  }

  bool AutoSelector::answerWaiting() const {
    rdr::FdInStream* socket = socketStream();
    return conn->getInStream()->avail() > 0 || (socket && (socket->avail() > 0 || !socket->nothingWaiting()));
  }

  void AutoSelector::requestUpdate() {
    if (!writer()) return;
    wholePending = false;
    beginAnswer();
    bool ahead = takeAhead();
    update();
    // Judging the last answer may have begun a framed format change: the
    // new format goes out after its sync's reply.
    if (formatSyncPending) return;
    // Nor may a new format (before 4.0) or a second request go out while
    // the probe asked for ahead is the request out.
    if (ahead) return;
    if (probing() && conn->majorVersion() < 4) {
      // Nothing ties an answer to its request: the probe's brings the next
      // update. A whole screen asked for meanwhile (its picture lost to a
      // size) goes, and the probe's wait ends with its answer instead.
      if (incremental) {
        heldBack = true;
        return;
      }
      probeArea = Rect(0, 0, conn->width(), conn->height());
      probeArrived.clear();
      probeOfRound = false;
    } else {
      sendPixelFormat();
    }
    // A probe asked for while an update waits unread could be taken as
    // answered by it.
    if (probeDue() && !answerWaiting()) {
      sendProbe();
    } else {
      wholePending = !incremental;
      writer()->writeFramebufferUpdateRequest(Rect(0, 0, conn->width(), conn->height()), incremental, false);
    }
    incremental = true;
  }

  void AutoSelector::sendProbe() {
    if (!probeNext) {
      roundMeter = estimator_.meterBytesAt(plat::monotonicTime());
      roundStalls = 0;
      roundBytes = 0;
      roundKbits = -1;
      wholeCameFast = false;
    }
    probeNext = false;
    int width = conn->width(), height = conn->height();
    int bytesPerPixel = std::max(conn->pixelFormat().bpp / 8, 1);
    int w = std::max(width, 1);
    int rows = std::min(std::max(height, 1), (probeBytes / bytesPerPixel + w - 1) / w);
    probeWhole = probeBytes >= mostProbeBytes || rows >= height;
    probeArea = Rect(0, 0, width, rows);
    probeOfRound = true;
    probeArrived.clear();
    estimator_.timeClosely();
    writeProbe(probeArea);
  }

  void AutoSelector::writeProbe(const Rect& area) {
    // Raw alone, so that the answer holds the pixels' bytes however the
    // server chooses among encodings (a flat strip in a fill encoding
    // would be a few bytes, too few to measure).
    writer()->setOnlyEncoding(encodingRaw);
    vlog.info("Making Assisted Line-Speed estimation request, height %d", area.height());
    encodingChange = true;
    writer()->writeFramebufferUpdateRequest(area, false, false);
  }

  bool AutoSelector::requestRefresh(bool lost) {
    if (!writer() || (wholePending && !lost)) return false;
    // One request of a round out at a time: a whole screen sent before a
    // probe's answer would cover its area and be taken for it.
    if (probing() || probeNext || !aheadArea.is_empty()) {
      incremental = false;
      return false;
    }
    wholePending = true;
    writer()->writeFramebufferUpdateRequest(Rect(0, 0, conn->width(), conn->height()), false, false);
    return true;
  }

  bool AutoSelector::takeAhead() {
    if (aheadArea.is_empty() || probing()) return false;
    Region missing(aheadArea.intersect(Rect(0, 0, conn->width(), conn->height())));
    missing.setSubtract(missing, aheadArrived);
    Rect area = aheadArea;
    aheadArea = Rect();
    if (missing.is_empty()) {
      vlog.debug("The probe asked for ahead came with the one before");
      return false;
    }
    // The round's next probe, if the round goes on; otherwise an answer
    // that only holds the next probe back.
    probeArea = area;
    probeArrived.clear();
    probeOfRound = probeNext;
    if (probeNext) estimator_.timeClosely();
    probeNext = false;
    return true;
  }

  int AutoSelector::probeWaitMs() const {
    if (heldBack) {
      int64_t left = estimator_.latestArrival() + partAnswerTicks - plat::monotonicTime();
      return static_cast<int>(std::max<int64_t>(left, 0) / plat::ticksPerMs);
    }
    // Before 4.0 nothing ties an answer to its request: with a probe beside
    // the request out, either may still be answered in the old format once
    // the other has been.
    if (!judgesLine() || !incremental || probing() || wholePending || updating || conn->majorVersion() < 4)
      return -1;
    int64_t left = std::max<int64_t>(std::max(nextRound, quietUntil) - clock(), 0) / plat::ticksPerMs;
    // Once what waits has been read.
    if (answerWaiting()) left = std::max<int64_t>(left, 20);
    return static_cast<int>(std::min<int64_t>(left, INT_MAX));
  }

  void AutoSelector::probeWhenDue() {
    if (heldBack) {
      if (plat::monotonicTime() - estimator_.latestArrival() < partAnswerTicks || answerWaiting()) return;
      vlog.info("The server answered a line-speed probe in part: no more probes");
      probeArea = Rect();
      partAnswers = true;
      if (probeOfRound) endRound();
      probeOfRound = false;
      requestUpdate();
      return;
    }
    if (!writer() || conn->state() != CConnection::stateNormal || formatChange || wholePending || updating ||
        conn->majorVersion() < 4 || answerWaiting() || !probeDue())
      return;
    beginAnswer();
    // Judging the answer may have found the line fast.
    update();
    if (probeDue()) sendProbe();
  }

  void AutoSelector::beginAnswer() {
    if (probing()) return;
    judge(estimator_.endAnswer(judgesLine()));
    estimator_.requestSent(plat::monotonicTime());
  }

  void AutoSelector::judge(const LineSpeedEstimator::Answer& a) {
    bool probed = probeAnswered;
    probeAnswered = false;
    if (!judgesLine()) return;
    if (a.bytes > 0)
      vlog.debug("Answer%s: %d bytes, %d of them in %d us after its first arrival, fastest stretch %d kbit/s%s, "
                 "meter %d KB", probed ? " to a probe" : "", static_cast<int>(std::min<uint64_t>(a.bytes, INT_MAX)),
                 static_cast<int>(std::min<uint64_t>(a.bytesAfterFirst, INT_MAX)),
                 static_cast<int>(a.ticksAfterFirst / 10), static_cast<int>(std::min<int64_t>(a.fastestKbits, INT_MAX)),
                 a.spreadStretch ? "" : " (in lumps)", static_cast<int>(estimator_.meterBytes() / 1024));
    // Past what a shaper lets pass, the figure is the line's own.
    bool pastBurst = estimator_.meterBytes() > burstBytes;
    if (pastBurst && estimator_.kbitsPerSecond() > fastLineKbits) {
      vlog.info("Answers brought %d KB more than a shaped line passes in their time: taking the line as fast",
                static_cast<int>(estimator_.meterBytes() / 1024));
      fastLine = true;
      return;
    }
    // A stretch that came slower than the fast line shows the line no
    // faster; one that came faster, or none to tell, leaves it open while
    // a larger probe could show more.
    bool slow = a.spreadStretch && a.fastestKbits <= fastLineKbits;
    if (!probed) {
      // It measured the line as a probe would have.
      if (slow) nextRound = std::max(nextRound, clock() + roundInterval);
      return;
    }
    roundBytes += static_cast<int64_t>(a.bytes);
    if (a.kbitsAfterFirst() > 0) roundKbits = a.kbitsAfterFirst();
    wholeCameFast = probeWhole && a.kbitsAfterFirst() > fastLineKbits;
    if (estimator_.meterBytes() >= roundMeter + meterStep) {
      roundMeter = estimator_.meterBytes();
      roundStalls = 0;
    } else if (probeWhole) {
      roundStalls++;
    }
    if (slow || pastBurst || roundStalls >= 2) {
      endRound();
    } else {
      // At once, before a shaper's bucket fills again.
      probeNext = true;
      probeBytes = a.waitTicks > serverWaitTicks ? tickProbeBytes : std::min(probeBytes * 4, mostProbeBytes);
    }
  }

  void AutoSelector::userInput() {
    quietUntil = clock() + quietTicks;
    if (!probeNext && !(probing() && probeOfRound)) return;
    // The probes out still come; none follows them.
    probeOfRound = false;
    probeAnswered = false;
    endRound();
  }

  void AutoSelector::endRound() {
    probeNext = false;
    probeBytes = firstProbeBytes;
    // What the round cost the line sets the wait too, at the rate its
    // latest answer came: no more than the figure, nor than a shaped
    // line's, whose burst may have lifted both.
    int64_t kbits = std::min({roundKbits > 0 ? roundKbits : INT64_MAX, estimator_.kbitsPerSecond(), shapedKbits});
    int64_t wait = roundBytes * 1000 / roundShare * 8 / std::max(kbits, leastBudgetKbits) * plat::ticksPerMs;
    wait = std::max(roundInterval, wait);
    vlog.info("Line-speed probes found no fast line; probing again in %d s",
              static_cast<int>(wait / plat::ticksPerSecond));
    nextRound = clock() + wait;
    roundInterval = std::min(roundInterval * 2, mostRoundInterval);
  }

  void AutoSelector::versionChosen() {
    observeSocket();
    // The server says nothing more until the viewer has chosen from its
    // offer: the first bytes to come are the offer alone, unless the
    // server sent it early and it is already here.
    rdr::FdInStream* socket = socketStream();
    if (socket && socket->kernelReceiveTimes() && socket->avail() == 0 && conn->getInStream()->avail() == 0 &&
        socket->nothingWaiting())
      estimator_.awaitReply(conn->versionSent());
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
      // Timed before it leaves: a round trip too short would pass for a
      // local path.
      estimator_.pingSent();
      pingSentAt = plat::monotonicTime();
      writer()->writeSync(SYNC_ID_LINE_SPEED, false);
    }
    requestUpdate();
  }

  void AutoSelector::updateStart() {
    aheadThisUpdate = false;
    updating = true;
    updateSize = Point(conn->width(), conn->height());
  }

  void AutoSelector::beginRect(const Rect& r, int encoding) {
    rectAfterAhead = !aheadArea.is_empty() && !aheadThisUpdate;
    // A rectangle of the probe's whole area in Raw: the server has begun
    // the probe's answer (not an update nobody asked for), so the next
    // cannot join it. A round that ends here leaves one answer unused.
    if (!aheadArea.is_empty() || !probing() || !probeOfRound || !wholeCameFast || !judgesLine() ||
        encoding != encodingRaw || !r.equals(probeArea) || !writer())
      return;
    aheadArea = probeArea;
    aheadArrived.clear();
    aheadThisUpdate = true;
    writeProbe(aheadArea);
  }

  // The probe's answer is whatever arrives from its request until its area
  // has arrived, in whatever encoding and rectangles, also when the server
  // answers it within an update meant for an earlier request. Until then
  // a second probe would only overlap it.
  void AutoSelector::endRect(const Rect& r) {
    if (rectAfterAhead && !aheadArea.is_empty())
      aheadArrived.setUnion(aheadArrived, Region(r.intersect(aheadArea)));
    rectAfterAhead = false;
    // After a size change within the update, its picture may be one the
    // server sent before it read the probe.
    if (!probing() || conn->width() != updateSize.x || conn->height() != updateSize.y) return;
    probeArrived.setUnion(probeArrived, Region(r.intersect(probeArea)));
    Region missing(probeArea.intersect(Rect(0, 0, conn->width(), conn->height())));
    missing.setSubtract(missing, probeArrived);
    if (!missing.is_empty()) return;
    probeArea = Rect();
    probeAnswered = probeOfRound;
    heldBack = false;
  }

  void AutoSelector::handleSync(uint32_t id, bool reply) {
    if (!reply) return;
    if (id == SYNC_ID_LINE_SPEED) {
      estimator_.pingReply();
      replyRead(pingSentAt);
    } else if (id == SYNC_ID_FORMAT_CHANGE) {
      if (!formatSyncPending) throw ProtocolError("SYNC_ID_FORMAT_CHANGE ack but !formatChange?");
      formatSyncPending = false;
      requestUpdate();
    }
  }

  void AutoSelector::requestNextUpdate() {
    updating = false;
    update();
    if (formatSyncPending) return;
    requestUpdate();
  }

}
