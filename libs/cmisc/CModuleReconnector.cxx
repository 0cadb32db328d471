/*
 * Decides, when a connection closes, whether to retry it, and shows the wait on the last picture.
 * connectionLost filters the close, draws the overlay for a connection that had initialised and
 * starts attemptTimer; timerExpired starts the session again, and a further failure comes back
 * through connectionLost with a delay one second longer. initDone ends the cycle by stopping the
 * spinner and noting until when a new loss counts as short-lived. delayMs, shortLivedUntil and
 * giveUpAt carry the state from one attempt to the next.
 */
#include "libs/cmisc/CModuleReconnector.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib2/qnutil/Font.h"
#include "lib2/qnutil/Resource.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/PixelOp.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace cmisc {

  namespace {

    plat::LogWriter vlog("CModuleReconnector");

    const int64_t shortLivedTicks = 2 * plat::ticksPerSecond;
    const int64_t attemptWindowTicks = 1200 * plat::ticksPerSecond;
    const int frameCount = 12;
    const int frameIntervalMs = 100;

    // Scales grey down to at most 90, with 127 added so that the division rounds to nearest: 255
    // gives 23077 / 255 = 90, 128 gives 11647 / 255 = 45.
    void dimToGrey(const rfb::Rgba& s, rfb::Rgba& d) {
      rfb::Rgba grey;
      rfb::pixelOpToGrey(s, grey);
      d.r = d.g = d.b = (grey.r * 90 + 127) / 255;
      d.a = s.a;
    }

    uint32_t pixelOf(rfb::FullFramePixelBuffer* pb, int c) {
      return pb->getPf().rgbaToPixel(rfb::Rgba(c, c, c, 255), pb->getColourMap());
    }

    // Centred lines from y on, white over a black shadow; returns the y
    // below the last line.
    int drawCentred(rfb::FullFramePixelBuffer* pb, int width, const char* fontName,
                    const char* text, int y) {
      plat::LinkedPtr<qnutil::Font> font = qnutil::Font::get(fontName);
      std::vector<plat::String> lines;
      int widest = font->wrapText(text, width - 6, lines);
      // One x serves all lines, so the block is centred as a whole: width 640 and widest 200 start
      // them at 220.
      int x = (width - widest) / 2;
      uint32_t black = pixelOf(pb, 0), white = pixelOf(pb, 255);
      for (const plat::String& line : lines) {
        rfb::Point shadow(x + 1, y + 1), pen(x, y);
        font->drawText(pb, line.get(), &shadow, black);
        font->drawText(pb, line.get(), &pen, white);
        y += font->height;
      }
      return y;
    }

  }

  CModuleReconnector::CModuleReconnector(vwr::CSession* session)
    : vwr::CModule(session), clock(plat::monotonicTime), attemptTimer(this), delayMs(0),
      shortLivedUntil(0), giveUpAt(0), button1Down(false) {
    registerTranslations();
    for (int i = 0; i < frameCount; i++) {
      char name[32];
      snprintf(name, sizeof(name), "spinner%02d.png", i);
      qnutil::Resource frame = qnutil::findResource(name);
      if (frame.size == 0) throw plat::ExceptionFmt("Bad PNG file name '%s'", name);
      spinner.addPngFrame(frame.size, frame.data);
    }
    // Hooked in last, so that a missing frame throws before either call is made.
    useReconnector(this);
    addInputFilter(this);
  }

  CModuleReconnector::~CModuleReconnector() {
    // The filter part is gone before the base would unlink it.
    session->removeInputFilter(this);
    attemptTimer.stop();
    spinner.stop();
  }

  void CModuleReconnector::initDone() {
    spinner.stop();
    shortLivedUntil = clock() + shortLivedTicks;
  }

  bool CModuleReconnector::connectionLost() {
    vwr::CConn* conn = session->conn.get();
    if (!conn || !session->options.autoReconnect || !session->reconnectAllowed ||
        !session->connectedOnce)
      return false;
    const rfb::ConnClose& reason = conn->closeReason();
    // A close is retried only if its reason has the bit of value 2 set and the session is not
    // incoming.
    if (!(reason.reason & 2) || session->incoming) return false;
    const char* text = reason.text.get() ? reason.text.get() : reason.message;
    if (text && strcmp(text, "Session terminated by user") == 0) return false;

    int64_t now = clock();
    if (conn->initialised) {
      // A connection that outlived its first two seconds resets the delay, so the next wait is
      // 1000 ms; one lost sooner keeps the count, so repeated early drops meet growing pauses.
      if (shortLivedUntil < now) delayMs = 0;
      // Only the loss of an initialised connection moves the deadline; failed attempts are
      // measured against it.
      giveUpAt = now + attemptWindowTicks;
      rfb::Rect desktop(0, 0, session->desktopSize.x, session->desktopSize.y);
      drawOverlay(session->getRenderingHandler(conn, desktop), desktop, text ? text : "");
    } else if (now > giveUpAt) {
      return false;
    }
    delayMs += 1000;
    attemptTimer.start(delayMs);
    return true;
  }

  void CModuleReconnector::pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) {
    bool down = (buttonMask & 1) != 0;
    if (attemptTimer.isRunning() && button1Down && !down) {
      // Zeroing the delay as well makes a failure of this attempt wait 1000 ms again.
      delayMs = 0;
      attemptTimer.start(0);
    }
    button1Down = down;
    forwardPointerEvent(pos, buttonMask, relative);
  }

  bool CModuleReconnector::timerExpired(plat::Timer*) {
    vlog.info("Attempting reconnect...");
    session->start(nullptr, false);
    return false;
  }

  void CModuleReconnector::drawOverlay(rfb::RenderingHandler* target, const rfb::Rect& area,
                                       const char* reason) {
    rfb::FullFramePixelBuffer* pb = target ? target->renderBuffer : nullptr;
    if (!pb) return;
    rfb::Rect all = area.intersect(pb->getRect());
    if (all.is_empty()) return;
    if (pb->getPf().trueColour)
      pb->applyPixelOpInPlace(all, dimToGrey);
    else
      pb->fillRect(all, pixelOf(pb, 0));

    int w = all.width(), h = all.height();
    const rfb::ManagedPixelBuffer& canvas = spinner.canvas;
    int frameW = canvas.width(), frameH = canvas.height();
    int top = (h - frameH) / 2;
    spinner.start(target, rfb::Point((w - frameW) / 2, top), frameIntervalMs);
    // The texts start 60 pixels below the spinner's middle: h = 600 and frameH = 100 give top =
    // 250 and y = 250 + 50 + 60 = 360.
    int y = top + frameH / 2 + 60;
    y = drawCentred(pb, w, "helv16", LOC_TRANSLATE("cmisc_reconnector_attempting"), y) + 20;
    drawCentred(pb, w, "helv15", reason, y);
    target->rectDamaged(all);
  }

}
