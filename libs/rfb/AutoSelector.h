#ifndef LIBS_RFB_AUTOSELECTOR_H
#define LIBS_RFB_AUTOSELECTOR_H

#include "lib2/rfb/PixelFormat.h"
#include "lib2/rfb/Region.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/LineSpeedEstimator.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace rdr { class FdInStream; }

namespace rfb {

  class CConnection;
  class CMsgWriter;

  // Chooses the pixel format and preferred encoding one connection asks
  // for, from the options, what the server announced and the measured line
  // speed, and drives the update requests: one after the session has drawn
  // each update, small ones in Raw alone that measure the line, and from
  // 4.0 on a format change as a handshake of a flagged request and a sync
  // whose reply lets SetPixelFormat and the next request follow cleanly.
  //
  // The line counts as fast (full colour) on one of two facts. A reply
  // that came back within 2 ms crossed no line that carries less than a
  // fast one: no reply comes quicker than the path's round trip, and a
  // busy machine only makes some later.
  // Otherwise the line's figure must exceed the fast line's, and the
  // answers must have brought more than a shaped line passes: a shaper
  // lets a burst of its token bucket's size (up to 256 KB) pass at once
  // and then no more than its rate, so that no span of what crosses it
  // brings more than that burst, and what a relay held meanwhile, beyond
  // what its rate carries in that span. The estimator's meter, emptied at
  // the rate of the fastest line that must not pass for fast (2000
  // kbit/s), holds the most any span brought beyond it.
  //
  // While it is not, probes go out in rounds: each probe's answer is Raw
  // pixels from the top of the screen, 16 KB at first and four times more
  // each time (up to 256 KB), asked for at once while the answers do not
  // show the line slow and, once at the most, fill the meter further; a
  // round also ends once the meter is past a shaped line's burst, where
  // the figure is the line's own. After an answer the server held half a
  // second or more (its own clock, through which the meter empties), the
  // next asks for 512 KB, whose answer alone passes the burst. Once an
  // answer to a probe of the most came faster than the fast line over its
  // whole length, probes follow each other with no pause: the next is
  // asked for as the answer to the one before begins, since the meter
  // empties while the line idles (for the round trip, and a server that
  // naps between requests).
  // An answer shows it slow when its fastest stretch of 8 KB came slower
  // than the fast line: a window still opening holds an answer back by
  // round trips, between which its segments come at the line's own rate.
  // A stretch that brought most of its bytes in one lump after a pause
  // shows only that something held them.
  //
  // What rounds cost the user and the line: a key or a click ends the
  // round under way once the probes out have come (a key's echo waits
  // behind their answers), and no round begins within 10 s of one.
  // Rounds come again 2, 4, 8 ... up to 60 seconds apart, later when an
  // update has shown the line slow meanwhile, and never before the line
  // has carried 125 times the round's answers, at the slowest rate one
  // showed (at most a shaped line's): probes take under 1 % of the line.
  //
  // Before 4.0 nothing ties an answer to its request, and a format change
  // goes out at an update's end: one request is out at a time whenever a
  // probe is. The probe timer sends nothing beside the session's request
  // (a still screen has its first round only), nothing is asked for beside
  // a probe whose answer is awaited, and no probe goes out while an update
  // waits to be read. An area left unsent for 5 s is given up: a round
  // goes on once more, and before 4.0 a whole screen asked for then is
  // awaited, whose answer comes after the rest. A refresh beside the
  // session's request, which the server may hold and answer any time,
  // leaves the next request and any automatic change until an update
  // after its answer; given up after 3 s or at the user's input, no
  // automatic change goes out for the rest of the session. On every version a probe's area counts only
  // what an update brings before any size change in it: the picture after
  // one may be what the server sent before it read the probe.
  class AutoSelector {
  public:
    static constexpr uint32_t SYNC_ID_LINE_SPEED = 0x20ccd721;
    static constexpr uint32_t SYNC_ID_FORMAT_CHANGE = 0xf023a7c4;

    // clock: of the sync's round trip and the probe rounds' waits; null
    // for the monotonic clock.
    explicit AutoSelector(CConnection* conn, LineSpeedEstimator::Clock clock = nullptr);
    // Stops timing the connection's socket.
    ~AutoSelector();
    AutoSelector(const AutoSelector&) = delete;
    AutoSelector& operator=(const AutoSelector&) = delete;

    // The local display's format.
    void setNativePF(const PixelFormat& pf) { nativePF = pf; updateFullColourPF(); }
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
    // At the start of every update, and before and after every rectangle
    // the connection reads: its area tells when the line-speed probe has
    // been answered, or has begun to be.
    void updateStart();
    void beginRect(const Rect& r, int encoding);
    void endRect(const Rect& r);
    void sizeChanged() { resized = true; }
    // Every sync message; throws ProtocolError for a format-change reply
    // with no change pending.
    void handleSync(uint32_t id, bool reply);
    // In the normal state, once the session has drawn the last update.
    void requestNextUpdate();
    // While the colour level stays, a round of probes is due in this many
    // milliseconds (-1: none is); a still screen asks for nothing, so the
    // session calls probeWhenDue then, which sends the probe if it is.
    int probeWaitMs() const;
    void probeWhenDue();
    // The user typed or clicked: the round under way ends with the probes
    // out, and none begins for a while.
    void userInput();

    // A server format that must be used as the full-colour format, or null.
    void setServerFullColourPF(const PixelFormat* pf) {
      forcedPF.reset(pf ? new PixelFormat(*pf) : nullptr);
      updateFullColourPF();
    }

    bool lossyAllowed() const;
    bool wantFullColour() const { return fullColour || forcedPF || (autoSelect && (fastLine || lossyAllowed())); }
    const PixelFormat& chosenPF() const { return wantFullColour() ? fullColourPF_ : colourLevelPF_; }
    int chooseEncoding() const;

    LineSpeedEstimator& estimator() { return estimator_; }
    // The line's figure as shown: no more than a fast line's while the
    // colour level in use (or level) is kept for a slow one.
    int64_t lineKbits(const PixelFormat* level = nullptr) const;
    const PixelFormat& fullColourPF() const { return fullColourPF_; }
    const PixelFormat& colourLevelPF() const { return colourLevelPF_; }
    int currentEncoding() const { return currentEncoding_; }
    // The server's own format from its initialisation message.
    const PixelFormat& serverFormat() const { return serverPF; }
    bool isFastLine() const { return fastLine; }
    // A line-speed probe awaits its answer.
    bool probing() const { return !probeArea.is_empty(); }
    // A framed format change is under way, or any one is going out: its
    // own full request follows (a framed one's after its sync's reply), and
    // any request sent before that would be answered in the old format
    // after the session has taken the new one.
    bool formatChangeUnderWay() const;
    // The next request asks for the whole screen.
    void requestWholeNext() { incremental = false; }
    // The whole screen for the user or a lost picture: at once, unless a
    // round of probes is under way (then as the next request) or, for the
    // user, one is on its way already (for a lost picture, that one may be
    // of the size before). False when nothing went out.
    bool requestRefresh(bool lost);

    // A pixel-format change is due.
    bool formatChange = true;

  private:
    // Before each request the server answers: the answer to the one
    // before is complete and judged, unless a probe's is still on its way.
    void beginAnswer();
    void judge(const LineSpeedEstimator::Answer& a);
    // The round under way goes on no further.
    void dropRound();
    void endRound();
    // Automatic selection is on and the line not yet taken as fast: its
    // answers are judged and probes may go out.
    bool judgesLine() const { return autoSelect && !fastLine && owed == Owed::No; }
    // For the log: the figure shown once the chosen level is in use.
    int kbitsShown() const { return static_cast<int>(lineKbits(&chosenPF())); }
    // A probe may go out with the next request: at once while a round
    // goes on, or when one is due; not while an update waits unread, which
    // could be taken as its answer.
    bool probesOn() const { return judgesLine() && incremental && !probing(); }
    bool probeDue() const {
      return probesOn() && !answerWaiting() && (probeNext || clock() >= std::max(nextRound, quietUntil));
    }
    // Bytes wait to be read: an update already on its way.
    bool answerWaiting() const;
    void sendProbe();
    void writeProbe(const Rect& area);
    // The whole screen, or its changes; and an area whose answer is
    // awaited (a probe's, or before 4.0 a whole screen's beside another).
    void askWhole(bool changes, bool awaited);
    // raw: a probe's, which Raw alone was listed for.
    void await(const Rect& area, bool ofRound, bool raw);
    void giveUpOwed();
    // The probe asked for ahead, now that the answer before it is judged:
    // true when it is still to come, the request out.
    bool takeAhead();
    // The area within the screen has all come.
    bool allCame(const Rect& area, const Region& arrived) const;
    void update();
    void updateFullColourPF();
    void sendPixelFormat();
    void requestUpdate();
    CMsgWriter* writer() const;
    // The connection's socket stream, or null.
    rdr::FdInStream* socketStream() const;
    // A tiny reply to what went out at sentAt (monotonic) has just been
    // read: its round trip, when the latest read ended with it.
    void replyRead(int64_t sentAt);

    // A framed format change's flagged request and sync are out; the new
    // format waits for the sync's reply.
    bool formatSyncPending = false;
    // An update is being read, until the session asks for the next: the
    // answer it belongs to is not yet whole (a probe's may be, with more of
    // it to come), so the probe timer sends nothing beside it.
    bool updating = false;
    // sendPixelFormat is between the session taking the new format and
    // SetPixelFormat.
    bool formatGoingOut = false;
    CConnection* conn;  // not owned
    LineSpeedEstimator::Clock clock;
    LineSpeedEstimator estimator_;
    PixelFormat nativePF;
    PixelFormat serverPF;
    PixelFormat fullColourPF_;
    PixelFormat colourLevelPF_;
    std::unique_ptr<PixelFormat> forcedPF;
    bool encodingChange = true;
    bool fastLine = false;
    bool incremental = false;
    bool autoSelect = true;
    bool fullColour = false;
    int preferredEncoding = encodingZRLE;
    int currentEncoding_ = 0;
    // The line-speed probe awaiting its area (empty when none), the part
    // of it that updates have brought since, and whether the answer being
    // judged next held a probe's.
    Rect probeArea;
    Region probeArrived;
    // When it went out or an update last brought part of it (monotonic):
    // one left in part is given up 5 s later, unless an update is still
    // coming in, whatever else comes.
    int64_t areaSince = 0;
    bool probeAnswered = false;
    // The probe awaited belongs to the round under way (not to one that
    // turning automatic selection off ended).
    bool probeOfRound = false;
    // The next request probes (a round goes on); the latest probe asked
    // for all a probe may (the most, or the whole screen); the bytes the
    // next asks for.
    bool probeNext = false;
    bool probeWhole = false;
    int probeBytes;
    // The probe asked for while the awaited one's answer came (empty when
    // none), and the part of it that rectangles of later updates have
    // brought whole: a server that had not begun the awaited one's answer
    // would have answered both in one update. It went out during the
    // update being read (whose rectangles the server chose before); the
    // rectangle being read belongs to a later update.
    Rect aheadArea;
    Region aheadArrived;
    bool aheadThisUpdate = false;
    // The update being read changed the desktop's size; the rectangle
    // being read is in this encoding; a probe's area is answered by none
    // in the encoding listed before it (encoded before the server read it).
    bool resized = false;
    int rectEncoding = -1;
    int encodingBefore = -1;
    // The area awaited is a whole screen's, not a probe's.
    bool fenceAwaited = false;
    // Before 4.0: when the latest request went out while an update waited
    // unread (0: none did), and the update being read had come before it:
    // no answer to it.
    int64_t askedAt = 0;
    bool staleUpdate = false;
    // The probe asked ahead was taken as come with the one before.
    bool aheadLeft = false;
    // Before 4.0: an update's end asked for nothing while the probe's
    // answer is awaited; the server once left a probe's area unanswered.
    bool heldBack = false;
    // The user's input came as the round's probe was out: it counts, and
    // ends the round. A probe of the round was given up.
    bool stopping = false;
    bool gaveUp = false;
    // Before 4.0 a refresh went beside the session's request, which the
    // server may hold, or that request went out while an update waited
    // unread: the next update is awaited as its answer, until it comes no
    // automatic change goes out, and once it is given up (the user's
    // input, a few seconds) none does again.
    enum class Owed { No, Awaited, ForGood } owed = Owed::No;
    // When a request held back for such an answer goes out anyway.
    int64_t heldUntil = 0;
    bool rectAfterAhead = false;
    // A whole-screen request awaits its update: the next request, which
    // follows it, is where a probe may go.
    bool wholePending = false;
    // When the next round is due (monotonic), and the wait after it.
    int64_t nextRound = 0;
    int64_t roundInterval;
    // The fullest the round's probe answers left the meter (at first, as
    // it was when the round began: not what it held at the latest arrival,
    // however long ago, from which a line that has since become fast would
    // seem to stall), and the answers to probes of the most in a row since
    // then that did not fill it further.
    int64_t roundMeter = 0;
    int roundStalls = 0;
    // The round's answers' bytes, and the slowest rate one came at (-1:
    // none shown): its cost to the line sets the wait after it.
    int64_t roundBytes = 0;
    int64_t roundKbits = -1;
    // No round begins before this (the clock's): the user typed or clicked.
    int64_t quietUntil = 0;
    // The round's latest answer was to a probe of the most and came faster
    // than the fast line from its first arrival to its last: the next
    // probe may be asked for ahead.
    bool wholeCameFast = false;
    // When the line-speed sync went out, on the monotonic clock.
    int64_t pingSentAt = 0;
  };

}

#endif
