#ifndef LIB1_IO_PROXYTCPCONNECTOR_H
#define LIB1_IO_PROXYTCPCONNECTOR_H

#include "lib1/io/Io.h"
#include "lib1/io/IoConnector.h"
#include "lib1/io/ProxyError.h"
#include "lib1/io/ProxyPasswdPrompt.h"
#include "lib1/plat/String.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"

#include <memory>

namespace rdr {
  class InStream;
  class OutStream;
}

namespace io {

  class TcpConnector;

  // A connection through a proxy: reaches the proxy over TCP, runs the
  // subclass's handshake on that connection and hands the tunnel over as
  // if it led to the target directly. Every failure is a ProxyError.
  class ProxyTcpConnector : public IoConnectorBase, public IoConnected, public IoHandler {
  public:
    ~ProxyTcpConnector() override;

    // Either may be null; the old values are wiped.
    void setUserPasswd(const char* user, const char* password);

    // Throws EndpointInvalid when the proxy name has no port.
    void startConnect(IoConnected* receiver) override;
    const char* connectionType(bool translated) override;

    void connected(IoConnector* connector, Io* io) override;
    void connectFailed(IoConnector* connector, const plat::Exception& e) override;
    void ioReadable(Io* io) override;
    void ioShutdown(Io* io) override;

    const char* getProxyName() const { return proxyName; }
    const char* getTargetHost() const { return targetHost; }
    int getTargetPort() const { return targetPort; }

    // Whether host can stand in a request as it is: no control characters,
    // blanks or any of ",/@?#[]", which would change what the proxy reads
    // (a proxy reading a URI takes what stands before '@' for a user, and
    // what follows '?' or '#' for no part of the host).
    static bool isPlainHostText(const char* host);

  protected:
    // proxyIo: an open connection to the proxy to take over, or null.
    ProxyTcpConnector(const char* targetHost, int targetPort, const char* proxyName,
                      const char* typeText, const char* translatedTypeText, Io* proxyIo,
                      ProxyPasswdPrompt* prompt);

    void start() override;
    void stop() override;

    virtual void startHandshake() = 0;
    // True when the next step may run at once.
    virtual bool processHandshake() = 0;

    // Ends the attempt with e (made a ProxyError when it is not one).
    void fail(const plat::Exception& e);
    // Hands the proxy connection over as the connection to the target.
    void openTunnel();
    // Shuts the proxy connection down at once, telling nobody.
    void releaseProxyIo();
    // Stops the proxy connection's readable events, or asks for them again.
    void setReadInterest(bool on);
    void markProxyReadable();

    [[noreturn]] void throwError(int kind, const char* detail = nullptr);
    // Throws EndpointInvalid, whose text the user is shown, for a target
    // name the proxy would take for another host: one isPlainHostText
    // refuses, or one over maxLength bytes (0: any length), which the
    // request would cut.
    void checkTargetName(size_t maxLength) const;

    // One step of a subclass's state machine: a state that ran out of data
    // waits (its input rewound to the checkpoint); one that completed moves
    // the checkpoint past what it consumed.
    template <class C> bool runState(C* self, bool (C::*state)()) {
      PLAT_ASSERT(state);
      try {
        if (!(self->*state)()) return false;
      } catch (rdr::BlockException&) {
        return false;
      }
      if (in) in->setCheckpoint();
      return true;
    }

    plat::String targetHost;
    plat::String proxyName;
    plat::String user;
    plat::String password;
    int targetPort;
    Io* proxyIo = nullptr;
    rdr::InStream* in = nullptr;
    rdr::OutStream* out = nullptr;
    ProxyPasswdPrompt* prompt;

  private:
    std::unique_ptr<TcpConnector> tcpConnector;
    plat::String typeText;
    plat::String translatedTypeText;
  };

}

#endif
