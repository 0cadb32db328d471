#ifndef LIBS_RFB_EXTENSION_H
#define LIBS_RFB_EXTENSION_H

namespace rdr { class InStream; }

namespace rfb {

  class Connection;

  // A named message channel on a framed connection. One object may serve
  // several connections; every operation names the connection.
  class Extension {
  public:
    virtual ~Extension() {}
    // Also the name on the wire.
    virtual const char* name() = 0;
    // Reads one message body: true when consumed, false to be called again
    // once more data has arrived.
    virtual bool readMsg(rdr::InStream*, Connection*) { return true; }
    // The output has room again.
    virtual void writeReady(Connection*) {}
    // A sync reply arrived.
    virtual void sync(Connection*, unsigned int /*id*/) {}
    // Enabled or disabled in the normal phase, after the enable message.
    virtual void enabled(Connection*, bool /*on*/) {}
    // The peer enabled or disabled a name.
    virtual void peerExtension(Connection*, const char* /*name*/, bool /*on*/) {}
    // Enabled during the initialisation phase; an extension that needs time
    // reports ready later through Connection::extensionReady.
    virtual void enabledDuringInit(Connection* conn, bool on);
    // ServerInit has been processed.
    virtual void initDone(Connection*) {}
  };

  class CExtension : public Extension {};

}

#endif
