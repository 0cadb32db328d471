#ifndef LIBS_ZEROCONF_ZEROCONFRESOLVER_H
#define LIBS_ZEROCONF_ZEROCONFRESOLVER_H

#include "lib1/io/IoConnector.h"
#include "lib1/plat/String.h"
#include "libs/zeroconf/DnsService.h"

#include <memory>

namespace io { class TcpConnector; }

namespace zeroconf {

  // Connects to an mDNS-published service: resolves it to a host name and
  // port, then connects by TCP, and names the socket after the service.
  class DnsServiceAddrConnector : public io::IoConnector,
                                  public io::IoConnected,
                                  public DnsServiceResolver::Callback {
  public:
    DnsServiceAddrConnector(const char* name, const char* type, const char* domain,
                            int interface, int protocol);
    ~DnsServiceAddrConnector() override;

    // Throws "Avahi library not found" when the library is missing.
    void startConnect(io::IoConnected* owner) override;
    void cancel() override;
    const char* connectionType(bool translated) override;

    void resolved(DnsServiceResolver* resolver, const char* host, int port) override;
    void resolveFailed(DnsServiceResolver* resolver, const plat::Exception& e) override;
    void connected(io::IoConnector* connector, io::Io* io) override;
    void connectFailed(io::IoConnector* connector, const plat::Exception& e) override;

  private:
    plat::String name;
    plat::String type;
    plat::String domain;
    int interface;
    int protocol;
    std::unique_ptr<DnsServiceResolver> resolver;
    std::unique_ptr<io::TcpConnector> tcp;
    // Answered objects go from a zero-delay timer: this runs inside their
    // own callbacks.
    std::unique_ptr<DnsServiceResolver> doneResolver;
  };

}

#endif
