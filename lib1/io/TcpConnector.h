#ifndef LIB1_IO_TCPCONNECTOR_H
#define LIB1_IO_TCPCONNECTOR_H

#include "lib1/io/IoConnector.h"
#include "lib1/io/IoConnectorMulti.h"
#include "lib1/io/IpResolver.h"
#include "lib1/plat/String.h"

#include <memory>

namespace io {

  // Connects to a host name and port: the name is resolved by the pool of
  // resolvers, then its addresses are tried one after another.
  class TcpConnector : public IoConnector, public IpResolver::Callback, public IoConnected {
  public:
    // host may be an IPv6 literal with or without brackets.
    TcpConnector(const char* host, int port);
    // Throws EndpointInvalid.
    TcpConnector(const char* endpoint, int basePort, int displayRange);
    ~TcpConnector() override;

    void startConnect(IoConnected* receiver) override;
    Io* connect() override { return connectNow(); }
    void cancel() override;
    const char* connectionType(bool translated) override;

    // Resolves and connects on the calling thread, blocking it.
    Io* connectNow();

    void resolved(IpResolver* resolver, const IpInfoList& addresses) override;
    void resolveFailed(IpResolver* resolver, const plat::Exception& e) override;
    void connected(IoConnector* connector, Io* io) override;
    void connectFailed(IoConnector* connector, const plat::Exception& e) override;

    const char* getHost() const { return host; }
    int getPort() const { return port; }

  private:
    void setResolver(IpResolver* r);

    plat::String host;
    int port;
    // Held only while its request is pending.
    IpResolver* resolver = nullptr;
    std::unique_ptr<IoConnectorMulti> multi;
  };

}

#endif
