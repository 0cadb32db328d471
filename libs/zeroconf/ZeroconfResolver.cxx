/*
 * Connects to a service in two stages. startConnect asks the provider for a resolver, resolved
 * opens a TCP connector to the host and port found, and connected wraps the stream under the
 * service's name before reporting it. A failure of either stage goes to reportFailed, and cancel
 * reaches whichever stage exists.
 */
#include "libs/zeroconf/ZeroconfResolver.h"

#include "lib1/io/Io.h"
#include "lib1/io/NamedIo.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Messages.h"
#include "libs/zeroconf/Messages.h"
#include "libs/zeroconf/ZeroconfCommon.h"

#include <cstring>

namespace {

  zeroconf::MessageCatalogue catalogue;

}

namespace zeroconf {

  DnsServiceAddrConnector::DnsServiceAddrConnector(const char* name, const char* type,
                                                   const char* domain, int interface,
                                                   int protocol)
    : name(name), type(type), domain(domain), interface(interface), protocol(protocol) {}

  DnsServiceAddrConnector::~DnsServiceAddrConnector() { cancel(); }

  void DnsServiceAddrConnector::startConnect(io::IoConnected* owner) {
    receiver = owner;
    DnsServiceProvider* provider = DnsServiceProvider::current;
    // A missing library throws from here or from createResolver; later failures arrive through
    // resolveFailed.
    if (!provider) throw plat::Exception("Avahi library not found");
    resolver.reset(provider->createResolver(this, name.get(), type.get(), domain.get(),
                                            interface, protocol));
  }

  void DnsServiceAddrConnector::cancel() {
    // The receiver is forgotten first, and each stage may be absent, depending on how far the
    // connect came.
    receiver = nullptr;
    if (tcp) tcp->cancel();
    if (resolver) resolver->cancel();
  }

  const char* DnsServiceAddrConnector::connectionType(bool translated) {
    return translated ? PLAT_TEXT("zeroconf_connection_type") : "mDNS-published service";
  }

  void DnsServiceAddrConnector::resolved(DnsServiceResolver*, const char* host, int port) {
    // The resolver is still inside its own timer callback.
    doneResolver = std::move(resolver);
    // The move left resolver null, so from now on cancel has only the TCP stage to stop.
    tcp.reset(new io::TcpConnector(host, port));
    tcp->startConnect(this);
  }

  void DnsServiceAddrConnector::resolveFailed(DnsServiceResolver*, const plat::Exception& e) {
    // e belongs to the resolver, so moving it instead of deleting it keeps e valid for
    // reportFailed.
    doneResolver = std::move(resolver);
    reportFailed(e);
  }

  void DnsServiceAddrConnector::connected(io::IoConnector*, io::Io* io) {
    plat::DString shown;
    // In the local domain the bare name is enough, "pc"; elsewhere the full escaped name tells
    // equal names apart, as in "pc._rfb._tcp.example.".
    if (strcmp(domain.get(), "local.") == 0)
      shown.append(name.get());
    else
      formatDnsName(shown, name.get(), type.get(), domain.get());
    plat::DString display(plat::DString::Fmt(), "\"%s\" (%s)", shown.str(),
                          io->peerEndpoint() ? io->peerEndpoint() : "");
    // Rebuilt from the parts, so the stream carries the service's endpoint text and not the host
    // found this time.
    plat::String endpoint = formatEndpoint(name.get(), type.get(), domain.get());
    io::Io* named = new io::NamedIo(io, nullptr, endpoint.get(), "", display.str(),
                                    io->resolvedPeerEndpoint());
    reportConnected(named);
  }

  void DnsServiceAddrConnector::connectFailed(io::IoConnector*, const plat::Exception& e) {
    reportFailed(e);
  }

}
