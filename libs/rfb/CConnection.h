#ifndef LIBS_RFB_CCONNECTION_H
#define LIBS_RFB_CCONNECTION_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/Connection.h"

#include <cstdint>
#include <memory>

namespace rfb {

  class CConnCallback;
  class CMsgWriter;
  class CSecurity;
  class Cursor;
  class RenderingHandler;

  // The client side of a connection: the states from the version line to
  // normal messages, fed by the session on every readable event.
  class CConnection : public Connection {
  public:
    enum State {
      stateNotStarted = 0,
      stateVersion = 1,
      stateSecurity = 2,
      stateInitExts = 3,
      stateServerInit = 4,
      stateNormal = 5,
      stateClosed = 6,
    };

    explicit CConnection(CConnCallback* callback);
    ~CConnection() override;

    // Fixes the highest version (4.1 when no cipher suite is offered) and
    // waits for the server's version line.
    void start();
    // Runs the current state's handler: true when input was consumed and
    // the caller should call again, false when more data must arrive.
    bool processMsg();

    void close(const ConnClose& reason) override;
    MsgWriter* writer() override;
    MsgWriter* protoWriter() override;
    CProto* proto() override { return protocol.get(); }
    // The security object once the security type is chosen, else null.
    CSecurity* security();
    void inStreamChanged() override;
    void outStreamChanged() override;
    void initExtsDone() override;
    virtual const char* peerEndpoint();

    // From the protocol objects.
    void authSuccess();
    void initDone();
    void setPixelFormat(const PixelFormat& pf);

    // Forwarded to the callback, the first two after storing the value.
    void setDesktopName(const char* name);
    void setDesktopSize(const Point& size);
    void bell();
    void framebufferUpdateStart();
    void framebufferUpdateEnd();
    void beginRect(const Rect& r, int encoding);
    void endRect(const Rect& r, int encoding);
    void copyRect(const Rect& r, const Point& offset);
    void setColourMapEntries(int first, int count);
    void setCursor(const std::shared_ptr<Cursor>& cursor);
    // Throws an AssertionFail for "rh" when the callback has no handler.
    RenderingHandler* getRenderingHandler(const Rect& r);

    CConnCallback* ccallback() const;
    int state() const { return state_; }
    // When the version line and ClientInit went out, on the monotonic
    // clock, taken just before they did (0: not yet).
    int64_t clientInitSent() const { return clientInitSent_; }
    int64_t versionSent() const { return versionSent_; }

    // Apple Remote Desktop: no ClientCutText.
    bool noClientCutText;
    bool ard;

  private:
    bool processVersionMsg();
    std::unique_ptr<CProto> createProto();

    std::unique_ptr<CProto> protocol;
    int state_;
    int64_t clientInitSent_;
    int64_t versionSent_;
  };

}

#endif
