#include "libs/vwr/CConn.h"

#include "lib1/loc/Localize.h"
#include "lib1/os/AppLoop.h"
#include "lib1/os/SignalHandler.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/BufferedInStream.h"
#include "lib1/rdr/BufferedOutStream.h"
#include "lib1/rdr/Exception.h"
#include "libs/rfb/AutoSelector.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/CProto.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CKeyboard.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/Messages.h"

namespace vwr {

  static plat::LogWriter vlog("CConn");
  static MessageCatalogue catalogue;

  namespace {
    const uint32_t keysymSuperL = 0xffeb;
    const uint32_t keysymMetaL = 0xffe7;
    const char* const progressQuery = "session";
  }

  CConn::CConn(CSession* session)
    : rfb::CConnection(session), session(session), options(&session->options),
      autoSelector(new rfb::AutoSelector(this)), initialised(false), updateArrived(false),
      lastUseLocalCursor(false), probeTimer(this) {
    if (session->desktop) autoSelector->setNativePF(session->desktop->getNativePixelFormat());
    if (mui::MuiComms* channel = mui::MuiComms::instance()) channel->addQuery(progressQuery, this);
  }

  CConn::~CConn() {
    if (mui::MuiComms* channel = mui::MuiComms::instance()) channel->removeQuery(progressQuery, this);
    // While the socket it times is still there.
    autoSelector.reset();
    if (io) {
      io::Io* s = io;
      io = nullptr;
      s->shutdown(false, false);
    }
  }

  void CConn::close(const rfb::ConnClose& reason) {
    if (state() == stateClosed) return;
    rfb::CConnection::close(reason);
    session->deleteConnector();
    if (io) {
      io->setHandler(this, true);
      io->shutdown(true, true);
    } else {
      session->connectionClosed();
    }
  }

  void CConn::suspendMsgs(bool suspend) {
    if (!io) return;
    io->setHandler(this, !suspend);
    if (!suspend) io->markReadable();
  }

  void CConn::ioConnected(io::Io* conn) {
    rfb::CConnection::ioConnected(conn);
    if (auto* in = dynamic_cast<rdr::BufferedInStream*>(conn->inStream)) inStart = in->received() - in->avail();
    if (auto* out = dynamic_cast<rdr::BufferedOutStream*>(conn->outStream))
      outStart = out->sent() + static_cast<uint64_t>(out->bufferedBytes());
  }

  void CConn::ioReadable(io::Io*) {
    try {
      int64_t end = plat::monotonicTime() + int64_t(batchMs) * plat::ticksPerMs;
      bool more = false;
      while (!os::AppLoop::ending() && processMsg())
        if ((more = plat::monotonicTime() >= end || os::SignalHandler::waiting())) break;
      if (os::AppLoop::ending()) return;
      // Nothing read is left: a message cut short waits for its rest.
      auto* in = io ? dynamic_cast<rdr::BufferedInStream*>(io->inStream) : nullptr;
      if (!more && in) taken = in->received() - inStart;
      // A signal waiting may end the program: it goes first, and the size
      // is applied by the next batch if the program goes on.
      if (os::SignalHandler::waiting())
        more = true;
      else if (state() == stateNormal) {
        session->applyDesktopSize();
        updateDone();
      }
      if (more && io) io->markReadable();
    } catch (rdr::EndOfStream& e) {
      const char* text = LOC_TRANSLATE("vwr_conn_close_unexpected");
      // A 3.x server ends a finished session this way; a cut inside a
      // message is a lost connection on any version.
      bool ended = majorVersion() < 4 && initialised && proto() && proto()->betweenMessages();
      int reason = ended ? 0 : 3;
      close(rfb::ConnClose(text, e.typeName(), reason, text));
    } catch (rfb::ConnClose& e) {
      close(session->makeConnClose(e));
    } catch (plat::Exception& e) {
      handleException(e);
    }
  }

  void CConn::ioWritable(io::Io*) { notifyWriteReady(); }

  std::string CConn::answerQuery() {
    if (state() == stateClosed || !io) return "closed\n";
    auto* in = dynamic_cast<rdr::BufferedInStream*>(io->inStream);
    auto* out = dynamic_cast<rdr::BufferedOutStream*>(io->outStream);
    if (!in || !out) return "untracked\n";
    return "taken " + std::to_string(taken) + " sent " + std::to_string(out->sent() - outStart) + "\n";
  }

  void CConn::ioShutdown(io::Io*) {
    // Its streams go now; the connection itself a little later.
    probeTimer.stop();
    io = nullptr;
    is = nullptr;
    os = nullptr;
    session->connectionClosed();
  }

  void CConn::keyEvent(uint32_t keysym, bool down) {
    if (state() != stateNormal || !options->sendKeyEvents) return;
    if (ard && keysym == keysymSuperL) keysym = keysymMetaL;
    if (keysymTypesCharacter(keysym))
      vlog.verbose("sending character key %s", down ? "down" : "up");
    else
      vlog.verbose("sending key 0x%04x %s", keysym, down ? "down" : "up");
    // A probe round would hold the echo back.
    if (down) autoSelector->userInput();
    try {
      static_cast<rfb::CMsgWriter*>(writer())->keyEvent(keysym, down);
    } catch (plat::Exception& e) {
      if (handleException(e)) throw;
    }
  }

  void CConn::pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) {
    if (state() != stateNormal || !options->sendPointerEvents) return;
    if (buttonMask != lastButtonMask) autoSelector->userInput();
    lastButtonMask = buttonMask;
    try {
      static_cast<rfb::CMsgWriter*>(writer())->pointerEvent(pos, buttonMask, relative);
    } catch (plat::Exception& e) {
      if (handleException(e)) throw;
    }
  }

  void CConn::clientCutText(int length, const char* text) {
    if (state() != stateNormal || !options->clientCutText) return;
    // Clipboard contents may be private: only the size is logged.
    vlog.debug("sending client cut text: %d bytes", length);
    try {
      static_cast<rfb::CMsgWriter*>(writer())->clientCutText(length, text);
    } catch (plat::Exception& e) {
      if (handleException(e)) throw;
    }
  }

  void CConn::requestInitialUpdate() {
    autoSelector->requestInitialUpdate();
    waitForProbe();
  }

  void CConn::updateDone() {
    if (state() != stateNormal || !updateArrived) return;
    // Before 4.0 nothing ties an answer to its request, and a format change
    // goes out at an update's end with no request out. A size the update
    // ended with is applied first (when the batch ends), so that a window
    // that loses its picture to it asks for the whole in this request: one
    // of its own, still unanswered, would be answered in the old format.
    if (majorVersion() < 4 && session->sizePending()) return;
    updateArrived = false;
    autoSelector->requestNextUpdate();
    waitForProbe();
  }

  void CConn::waitForProbe() {
    int ms = autoSelector->probeWaitMs();
    if (ms >= 0)
      probeTimer.start(ms);
    else
      probeTimer.stop();
  }

  bool CConn::timerExpired(plat::Timer* timer) {
    if (timer != &probeTimer) return rfb::CConnection::timerExpired(timer);
    try {
      autoSelector->probeWhenDue();
      // Not due yet (the user typed meanwhile), or an update waits unread.
      if (state() == stateNormal) waitForProbe();
    } catch (plat::Exception& e) {
      handleException(e);
    }
    return false;
  }

  void CConn::pictureLost() {
    // Before 4.0 the size is applied within an update or before the request
    // that follows one (updateDone): that request asks for the whole.
    if (state() == stateNormal && majorVersion() < 4)
      autoSelector->requestWholeNext();
    else
      requestRefresh(true);
  }

  void CConn::requestRefresh(bool lost) {
    // A format change under way ends in a full request of its own.
    if (state() != stateNormal || autoSelector->formatChangeUnderWay()) return;
    if (autoSelector->requestRefresh(lost)) updateArrived = false;
  }

  void CConn::refreshOptions() {
    bool cursorChanged = static_cast<bool>(options->useLocalCursor) != lastUseLocalCursor;
    lastUseLocalCursor = options->useLocalCursor;
    useCursor = lastUseLocalCursor;
    autoSelector->setOptions(options->autoSelect, options->fullColor, options->colorLevel,
                             options->getPreferredEncoding(), cursorChanged);
    // AutoSelect turned on again judges the line anew, and on a still
    // screen only the probe timer asks for anything.
    if (state() == stateNormal) waitForProbe();
  }

}
