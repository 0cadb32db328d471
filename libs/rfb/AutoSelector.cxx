#include "libs/rfb/AutoSelector.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/Messages.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>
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

  }

  AutoSelector::AutoSelector(CConnection* c, LineSpeedEstimator::Clock clock)
    : formatChange(true), conn(c), estimator_(clock), colourLevelPF_(PixelFormat::pal8()),
      encodingChange(true), lastRequestWasFull(false), fastLine(false), incremental(false),
      autoSelect(true), fullColour(false), preferredEncoding(encodingZRLE), currentEncoding_(0),
      probeResends(0), probeDue(false), probeWaited(false), probeKilobits(0), probeBusy(0) {}

  AutoSelector::~AutoSelector() {}

  CMsgWriter* AutoSelector::writer() const {
    return static_cast<CMsgWriter*>(conn->writer());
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
      probeKilobits = 0;
      probeBusy = 0;
    }
    writer()->writeFramebufferUpdateRequest(r, inc, false);
    lastRequestWasFull = !incremental;
    incremental = true;
  }

  void AutoSelector::serverInit() {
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
    }
    requestUpdate();
  }

  void AutoSelector::beginRect() {
    estimator_.beginSample(conn->getInStream());
  }

  // Once the probe's area has arrived, in whatever encoding and rectangles,
  // and still no estimate exists, the next request probes again: some
  // servers answer a probe within an update meant for an earlier request.
  // Until then its answer may still be on its way, and a second probe
  // would only overlap it.
  //
  // On 4.x the first figure is seeded from the line-speed sync's round
  // trip, which a viewer busy with its own window reads late (the seed is
  // then up to 50 ms). An answer that arrived faster than a fast line
  // needs says little next to such a seed, so while the estimate stays
  // below the fast line the probe goes out again; on a slow line its
  // answer is waited for and the estimate stands.
  void AutoSelector::endRect(const Rect& r) {
    int64_t counted = estimator_.kilobitsCounted();
    estimator_.endSample(conn->getInStream());
    if (probeArea.is_empty()) return;
    // Once the line is known to be fast the probe is never sent again.
    if (estimator_.kbitsPerSecond() > fastLineKbits) {
      probeArea = Rect();
      return;
    }
    probeWaited = probeWaited || estimator_.sampleWaited();
    if (estimator_.kilobitsCounted() > counted) {
      probeKilobits += estimator_.kilobitsCounted() - counted;
      probeBusy += estimator_.sampleBusyTicks();
    }
    probeArrived.setUnion(probeArrived, Region(r.intersect(probeArea)));
    Region missing(probeArea.intersect(Rect(0, 0, conn->width(), conn->height())));
    missing.setSubtract(missing, probeArrived);
    if (!missing.is_empty()) return;
    probeArea = Rect();
    bool arrivedFast =
      probeKilobits > 0 && probeKilobits * plat::ticksPerSecond > fastLineKbits * probeBusy;
    if (probeResends < maxProbeResends) {
      probeDue = !estimator_.haveEstimate() || arrivedFast;
    } else if (estimator_.kilobitsCounted() == 0 && !probeWaited) {
      // Every answer was too small to count (a screen of a few pixels, or
      // a server that ignores the encodings asked for), yet none had to
      // be waited for, as some would have on a slow line.
      vlog.info("No line-speed sample, no answer waited for: taking the line as fast");
      fastLine = true;
    }
  }

  void AutoSelector::handleSync(uint32_t id, bool reply) {
    if (!reply) return;
    if (id == SYNC_ID_LINE_SPEED) {
      estimator_.pingReply();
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
