#ifndef LIBS_VWR_CCONN_H
#define LIBS_VWR_CCONN_H

#include "lib1/io/Io.h"
#include "lib1/plat/Timer.h"
#include "lib2/mui/MuiComms.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/InputFilter.h"

#include <memory>

namespace rfb { class AutoSelector; }

namespace vwr {

  class CConnOptions;
  class CSession;

  // The session's RFB connection: reads messages when its socket is
  // readable, ends in the session's close path, and is the last link of
  // the session's input chain.
  class CConn : public rfb::CConnection,
                public io::IoHandler,
                public rfb::InputFilter,
                public mui::MuiComms::Query {
  public:
    explicit CConn(CSession* session);
    // A socket still held is shut down at once, without a notification.
    ~CConn() override;

    // Once only; the session hears connectionClosed when the socket is
    // gone (at once without one).
    void close(const rfb::ConnClose& reason) override;
    void suspendMsgs(bool suspend) override;
    void ioConnected(io::Io* io) override;

    // Reads messages in batches: a batch ends when the input runs dry,
    // after batchMs or at a signal, and the loop serves the user, signals
    // and timers before the next, so that a server flooding the viewer
    // cannot hold it. Once the loop is ending nothing more is read.
    void ioReadable(io::Io* io) override;
    void ioWritable(io::Io* io) override;
    void ioShutdown(io::Io* io) override;

    // Sent only in the normal state and while the option allows it.
    void keyEvent(uint32_t keysym, bool down) override;
    void pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) override;
    void clientCutText(int length, const char* text) override;

    // After the initial update request.
    void requestInitialUpdate();
    // The window has drawn the last update.
    void updateDone();
    // The probe timer's, and the connection's own.
    bool timerExpired(plat::Timer* timer) override;
    enum { batchMs = 50 };
    // A whole update request of its own; lost: the picture was lost to a
    // size change, rather than asked for again.
    void requestRefresh(bool lost = false);
    // The window lost its picture to a size change: the whole comes again.
    void pictureLost();
    void refreshOptions();
    // The test channel's "query session", for a test that waits until the
    // viewer has taken what the server sent: "taken T sent W", T the bytes
    // of the server's stream read by the last time everything read had
    // been handled, W the bytes the server was sent, both since the
    // connection began; "closed" once it is, "untracked" on streams that
    // keep no count.
    std::string answerQuery() override;
    CSession* session;
    CConnOptions* options;
    std::unique_ptr<rfb::AutoSelector> autoSelector;
    bool initialised;
    bool updateArrived;

  private:
    // Waits for the automatic selection's next round of line-speed probes.
    void waitForProbe();
    bool lastUseLocalCursor;
    // Of the latest pointer event sent: a click or release is the user's input.
    int lastButtonMask = 0;
    plat::Timer probeTimer;
    // The streams' counts when the connection began (a proxy's handshake
    // went before), and the bytes taken since (answerQuery).
    uint64_t inStart = 0;
    uint64_t outStart = 0;
    uint64_t taken = 0;
  };

}

#endif
