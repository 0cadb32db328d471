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
#include <utility>

namespace rfb {

  namespace {

    plat::LogWriter vlog("AutoSelector");

    const bool messagesRegistered = (initMessages(), true);

    plat::BoolParameter autoSelectLossy("AutoSelectLossy",
                                        plat::TextKey("rfb_param_allowselectlossy"), true);

    const int64_t fastLineKbits = 3000;
    const int64_t localRoundTrip = 2 * plat::ticksPerMs;
    // A shaper's bucket (up to 256 KB), and 64 KB a relay or router held meanwhile.
    const int64_t shapedKbits = 2000;
    const int64_t burstBytes = 262144 + 65536;
    const int64_t meterStep = 16384;
    const int firstProbeBytes = 16384;
    const int mostProbeBytes = 262144;
    const int64_t serverWaitTicks = 500 * plat::ticksPerMs;
    const int tickProbeBytes = 524288;
    const int64_t firstRoundInterval = 2 * plat::ticksPerSecond;
    const int64_t mostRoundInterval = 60 * plat::ticksPerSecond;
    // A typist's pauses: a key in a round waits for its answers (256 KB: 2.6 s at 800 kbit/s).
    const int64_t quietTicks = 10 * plat::ticksPerSecond;
    const int64_t owedTicks = 3 * plat::ticksPerSecond;
    const int64_t partAnswerTicks = 5 * plat::ticksPerSecond;
  }

  AutoSelector::AutoSelector(CConnection* c, LineSpeedEstimator::Clock clock_)
    : conn(c), clock(clock_ ? clock_ : plat::monotonicTime), estimator_(clock, shapedKbits),
      colourLevelPF_(PixelFormat::pal8()), probeBytes(firstProbeBytes), roundInterval(firstRoundInterval) {}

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

  void AutoSelector::replyRead(int64_t sentAt) {
    rdr::FdInStream* socket = socketStream();
    // Only a reply that ended the latest read arrived when its bytes did.
    if (!socket || !socket->kernelReceiveTimes() || sentAt <= 0 || socket->avail() > 0 ||
        conn->getInStream()->avail() > 0)
      return;
    estimator_.replyRoundTrip(estimator_.latestArrival() - sentAt);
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
      dropRound();
      estimator_.emptyMeter();
    }
    update();
  }

  bool AutoSelector::formatChangeUnderWay() const {
    // Also as a new format goes out: a size the session applies with it
    // may ask for a refresh.
    return formatChange && (conn->majorVersion() >= 4 || formatGoingOut);
  }

  bool AutoSelector::lossyAllowed() const {
    const std::vector<int>& list = conn->peerEncodings;
    return autoSelectLossy && std::find(list.begin(), list.end(), encodingJRLE) != list.end();
  }

  int64_t AutoSelector::lineKbits(const PixelFormat* level) const {
    // A shaper's burst comes faster than its line. The level in use: a
    // change of level may wait for the next update.
    int64_t kbits = estimator_.kbitsPerSecond();
    bool keptForTheLine = autoSelect && !fullColour && !forcedPF &&
                          !(level ? *level : conn->pixelFormat()).equal(fullColourPF_);
    return keptForTheLine ? std::min(kbits, fastLineKbits) : kbits;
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

  void AutoSelector::update() {
    int64_t reply = estimator_.fastestReply();
    if (judgesLine() && reply > 0 && reply < localRoundTrip) {
      vlog.info("A reply came back within 2 ms: taking the line as fast");
      fastLine = true;
    }
    int e = chooseEncoding();
    if (e != currentEncoding_) {
      // The lossy picture is replaced by a full update in the new encoding.
      if (currentEncoding_ == encodingJRLE) incremental = false;
      currentEncoding_ = e;
      encodingChange = true;
    }
    // A probe due next or awaited lists Raw alone.
    if (encodingChange && conn->state() == CConnection::stateNormal && !probeDue() && !(probing() && probeOfRound)) {
      vlog.info("Requesting %s encoding (line speed %d kbit/s)", encodingName(currentEncoding_), kbitsShown());
      writer()->setPreferredEncoding(currentEncoding_);
      encodingChange = false;
    }
    if (formatChange || conn->pixelFormat().equal(chosenPF())) return;
    // A framed change's sync reply would wait behind a probe's answer.
    if (probing() && conn->majorVersion() >= 4) return;
    if (autoSelect && wantFullColour()) vlog.info("Requesting full colour (line speed %d kbit/s)", kbitsShown());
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
    // A format it refuses ends the session.
    formatGoingOut = true;
    conn->setPixelFormat(chosenPF());
    char text[PixelFormat::printBufferSize] = "";
    conn->pixelFormat().print(text);
    vlog.info("Using pixel format %s", text);
    writer()->writeSetPixelFormat(conn->pixelFormat());
    formatGoingOut = false;
    formatChange = false;
    incremental = false;
  }

  bool AutoSelector::answerWaiting() const {
    rdr::FdInStream* socket = socketStream();
    rdr::InStream* in = conn->getInStream();  // none once the connection has ended
    return (in && in->avail() > 0) || (socket && (socket->avail() > 0 || !socket->nothingWaiting()));
  }

  void AutoSelector::requestUpdate() {
    if (!writer()) return;
    wholePending = false;
    beginAnswer();
    bool ahead = takeAhead();
    update();
    // A framed change goes on at its sync's reply; a probe asked ahead is out.
    if (formatSyncPending || ahead) return;
    if (conn->majorVersion() < 4) {
      // An update that came after the latest request went out answers a held one.
      if (heldBack && owed == Owed::Awaited && !probing() && !staleUpdate) owed = Owed::No;
      if (staleUpdate && owed == Owed::No) owed = Owed::Awaited;
      // Given up a while after it began, however many updates come.
      if (!heldBack) heldUntil = plat::monotonicTime() + owedTicks;
      heldBack = probing() || owed == Owed::Awaited;
      if (heldBack) return;
    }
    sendPixelFormat();
    if (probeDue()) sendProbe();
    else askWhole(incremental, false);
    incremental = true;
  }

  void AutoSelector::askWhole(bool changes, bool awaited) {
    wholePending = !changes;
    Rect whole(0, 0, conn->width(), conn->height());
    // Before it leaves: its answer may come at once. After a probe asked ahead, what waits is likely its own.
    askedAt = answerWaiting() && !std::exchange(aheadLeft, false) ? plat::monotonicTime() : 0;
    writer()->writeFramebufferUpdateRequest(whole, changes, false);
    if (awaited) await(whole, false, false);
  }

  void AutoSelector::await(const Rect& area, bool ofRound, bool raw) {
    encodingBefore = raw && currentEncoding_ != encodingRaw ? currentEncoding_ : -1;
    fenceAwaited = !raw;
    probeArea = area;
    probeArrived.clear();
    probeOfRound = ofRound;
    areaSince = plat::monotonicTime();
  }

  void AutoSelector::sendProbe() {
    if (!probeNext) roundMeter = estimator_.meterBytesAt(plat::monotonicTime());
    probeNext = false;
    int width = conn->width(), height = conn->height();
    int w = std::max(width, 1), bytesPerPixel = std::max(conn->pixelFormat().bpp / 8, 1);
    int rows = std::min(std::max(height, 1), (probeBytes / bytesPerPixel + w - 1) / w);
    probeWhole = probeBytes >= mostProbeBytes || rows >= height;
    await(Rect(0, 0, width, rows), true, true);
    estimator_.timeClosely();
    writeProbe(probeArea);
    // A screen smaller than the burst, from a server on its own clock:
    // twice, so that the answers come together (from 4.0 on, where no
    // format change can meet the second's).
    if (probeBytes == tickProbeBytes && rows >= height && conn->majorVersion() >= 4)
      writer()->writeFramebufferUpdateRequest(probeArea, false, false);
  }

  void AutoSelector::writeProbe(const Rect& area) {
    // Raw alone: a flat strip in a fill encoding would be too few bytes.
    writer()->setOnlyEncoding(encodingRaw);
    vlog.info("Making Assisted Line-Speed estimation request, height %d", area.height());
    encodingChange = true;
    writer()->writeFramebufferUpdateRequest(area, false, false);
  }

  bool AutoSelector::requestRefresh(bool lost) {
    if (!writer() || (wholePending && !lost)) return false;
    // A whole screen before a probe's answer would be taken for it.
    bool plain = conn->majorVersion() < 4;
    if (probing() || probeNext || !aheadArea.is_empty() || heldBack) {
      incremental = false;
      return false;
    }
    // Before 4.0 beside the session's request, which the server may hold:
    // nothing else is asked for until its answer has come.
    if (plain) owed = Owed::Awaited;
    askWhole(false, plain);
    return true;
  }

  bool AutoSelector::allCame(const Rect& area, const Region& arrived) const {
    Region missing(area.intersect(Rect(0, 0, conn->width(), conn->height())));
    missing.setSubtract(missing, arrived);
    return missing.is_empty();
  }

  bool AutoSelector::takeAhead() {
    if (aheadArea.is_empty() || probing()) return false;
    Rect area = aheadArea;
    aheadArea = Rect();
    if (allCame(area, aheadArrived)) {
      vlog.debug("The probe asked for ahead came with the one before");
      aheadLeft = true;
      return false;
    }
    // The round's next probe, if the round goes on; otherwise an answer
    // that only holds the next probe back.
    await(area, probeNext, true);
    if (probeNext) estimator_.timeClosely();
    probeNext = false;
    return true;
  }

  int AutoSelector::probeWaitMs() const {
    bool plain = conn->majorVersion() < 4;
    // An awaited area's rest, before 4.0 also a held request's answer, is given up.
    bool partAnswered = probing() && (heldBack || !plain);
    if (!partAnswered && !heldBack && (!probesOn() || probeNext || wholePending || updating || plain)) return -1;
    int64_t since = std::max(areaSince, updating ? estimator_.latestArrival() : 0);
    int64_t left = partAnswered ? since + partAnswerTicks - plat::monotonicTime()
                   : heldBack   ? heldUntil - plat::monotonicTime()
                                : std::max(nextRound, quietUntil) - clock();
    left = std::max<int64_t>(left, 0) / plat::ticksPerMs;
    // A probe once what waits has been read.
    if (!partAnswered && !heldBack && answerWaiting()) left = std::max<int64_t>(left, 20);
    return static_cast<int>(std::min<int64_t>(left, INT_MAX));
  }

  void AutoSelector::probeWhenDue() {
    if (probeWaitMs() != 0 || !writer() || conn->state() != CConnection::stateNormal) return;
    if (heldBack && !probing()) {
      giveUpOwed();
    } else if (probing()) {
      // Answered in part, or a mode change's picture: a round goes on once,
      // the part an answer of its own.
      vlog.info("An update request was answered in part");
      probeArea = Rect();
      // Before 4.0 a whole screen never answered leaves any request out.
      if (heldBack && fenceAwaited) return giveUpOwed();
      if (probeOfRound && !gaveUp) probeNext = true;
      if (probeOfRound && gaveUp) endRound();
      gaveUp = probeNext;
      beginAnswer();
      // Before 4.0 its rest, if it ever comes, comes before the answer to
      // a whole screen, which the wait then awaits.
      if (heldBack) askWhole(false, true);
      else if (probeDue()) sendProbe();
      heldBack = false;
      // A change the probe held back goes on (from 4.0 at once).
      update();
    } else if (!formatChange) {
      beginAnswer();
      // Judging the answer may have found the line fast.
      update();
      if (probeDue()) sendProbe();
    }
  }

  void AutoSelector::giveUpOwed() {
    // The request held may be answered any time: no automatic judging. A
    // request goes out alone, which a server that holds one answers first.
    owed = Owed::ForGood;
    heldBack = false;
    askWhole(incremental, false);
    incremental = true;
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
    auto i = [](int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); };
    if (a.bytes > 0)
      vlog.debug("Answer%s: %d bytes, %d of them in %d us after its first arrival, fastest stretch %d kbit/s%s, "
                 "meter %d KB", probed ? " to a probe" : "", i(a.bytes), i(a.bytesAfterFirst),
                 i(a.ticksAfterFirst / 10), i(a.fastestKbits), a.spreadStretch ? "" : " (in lumps)",
                 i(estimator_.meterBytes() / 1024));
    // Past what a shaper lets pass, the figure is the line's own.
    bool pastBurst = estimator_.meterBytes() > burstBytes;
    if (pastBurst && estimator_.kbitsPerSecond() > fastLineKbits) {
      vlog.info("Answers brought %d KB more than a shaped line passes in their time: taking the line as fast",
                static_cast<int>(estimator_.meterBytes() / 1024));
      fastLine = true;
      return;
    }
    // One that came faster, or none to tell, leaves the line open.
    bool slow = a.spreadStretch && a.fastestKbits <= fastLineKbits;
    if (!probed) {
      // It measured the line as a probe would have.
      if (slow) nextRound = std::max(nextRound, clock() + roundInterval);
      return;
    }
    roundBytes += static_cast<int64_t>(a.bytes);
    if (a.kbitsAfterFirst() > 0) roundKbits = std::min(roundKbits < 0 ? INT64_MAX : roundKbits, a.kbitsAfterFirst());
    wholeCameFast = probeWhole && a.kbitsAfterFirst() > fastLineKbits;
    bool rose = estimator_.meterBytes() >= roundMeter + meterStep;
    if (rose) roundMeter = estimator_.meterBytes();
    roundStalls = rose ? 0 : roundStalls + (probeWhole ? 1 : 0);
    if (slow || pastBurst || roundStalls >= 2 || stopping) {
      endRound();
    } else {
      // At once, before a shaper's bucket fills again. A relay that held
      // an answer lets it go in one lump: no server's own clock.
      probeNext = true;
      bool held = a.waitTicks > serverWaitTicks && a.spreadStretch;
      probeBytes = held ? tickProbeBytes : std::min(probeBytes * 4, mostProbeBytes);
    }
  }

  void AutoSelector::dropRound() {
    probeNext = probeAnswered = probeOfRound = false;
    wholeCameFast = stopping = gaveUp = false;
    probeBytes = firstProbeBytes;
    roundBytes = roundStalls = 0;
    roundKbits = -1;
  }

  void AutoSelector::userInput() {
    quietUntil = clock() + quietTicks;
    // The input would wait for a request the server may no longer hold.
    if (heldBack && !probing() && writer()) giveUpOwed();
    // The probe out still comes, and counts: none follows it.
    if ((probing() && probeOfRound) || probeAnswered) {
      stopping = true;
      probeNext = false;
    } else if (probeNext) {
      endRound();
    }
  }

  void AutoSelector::endRound() {
    // A shaper's burst may have lifted both the figure and the answers' rates.
    int64_t kbits = std::min({roundKbits > 0 ? roundKbits : INT64_MAX, estimator_.kbitsPerSecond(), shapedKbits});
    int64_t wait = std::max(roundInterval, roundBytes * 1000 / std::max<int64_t>(kbits, 256) * plat::ticksPerMs);
    dropRound();
    vlog.info("Line-speed probes found no fast line; probing again in %d s",
              static_cast<int>(wait / plat::ticksPerSecond));
    nextRound = clock() + wait;
    roundInterval = std::min(roundInterval * 2, mostRoundInterval);
  }

  void AutoSelector::versionChosen() {
    rdr::FdInStream* socket = socketStream();
    if (socket) socket->setReadObserver(&estimator_);
    // The server's next bytes are its offer alone, unless already here.
    if (socket && socket->kernelReceiveTimes() && !answerWaiting()) estimator_.awaitReply(conn->versionSent());
  }

  void AutoSelector::serverInit() {
    if (rdr::FdInStream* socket = socketStream()) socket->setReadObserver(&estimator_);
    replyRead(conn->clientInitSent());
    serverPF = conn->pixelFormat();
    if (!serverPF.trueColour || conn->ard) setServerFullColourPF(&serverPF);
    updateFullColourPF();
    sendPixelFormat();
  }

  void AutoSelector::requestInitialUpdate() {
    if (!writer()) return;
    if (conn->majorVersion() >= 4) {
      // Timed before it leaves: too short a round trip would be a local path's.
      estimator_.pingSent();
      pingSentAt = plat::monotonicTime();
      writer()->writeSync(SYNC_ID_LINE_SPEED, false);
    }
    requestUpdate();
    // No request went out before: what waits cannot leave one unanswered.
    askedAt = 0;
  }

  void AutoSelector::updateStart() {
    aheadThisUpdate = false;
    updating = true;
    resized = false;
    staleUpdate = conn->majorVersion() < 4 && estimator_.latestArrival() < askedAt;
  }

  void AutoSelector::beginRect(const Rect& r, int encoding) {
    rectAfterAhead = !aheadArea.is_empty() && !aheadThisUpdate;
    rectEncoding = encoding;
    // The probe's whole area in Raw: the server has begun its answer, so
    // the next cannot join it.
    if (!aheadArea.is_empty() || !probing() || !probeOfRound || !wholeCameFast || !judgesLine() || stopping ||
        encoding != encodingRaw || !r.equals(probeArea) || !writer())
      return;
    aheadArea = probeArea;
    aheadArrived.clear();
    aheadThisUpdate = true;
    writeProbe(aheadArea);
  }

  // The probe's answer is whatever arrives from its request until its area
  // has arrived, in whatever encoding and rectangles.
  void AutoSelector::endRect(const Rect& r) {
    if (rectAfterAhead && !aheadArea.is_empty())
      aheadArrived.setUnion(aheadArrived, Region(r.intersect(aheadArea)));
    rectAfterAhead = false;
    if (!probing() || resized || staleUpdate || rectEncoding == encodingBefore) return;
    if (!r.intersect(probeArea).is_empty()) areaSince = plat::monotonicTime();
    probeArrived.setUnion(probeArrived, Region(r.intersect(probeArea)));
    if (!allCame(probeArea, probeArrived)) return;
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
    if (!formatSyncPending) requestUpdate();
  }

}
