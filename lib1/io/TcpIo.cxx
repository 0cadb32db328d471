/*
 * Adds TCP knowledge to a descriptor connection: its two endpoints, a peer name for display, the
 * no-delay option and the loopback mark. Endpoints are read from the descriptor on first use and
 * then cached. The text getters go through guarded, so a failed lookup is logged and gives a
 * fallback instead of an exception.
 */
#include "lib1/io/TcpIo.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/Messages.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

  plat::LogWriter vlog("TcpIo");

  const bool registered = (io::registerTranslations(), true);

}

namespace io {

  // The option is the inverse of the argument: delayed false sets TCP_NODELAY to 1, so small
  // writes go out at once.
  bool setNoDelay(int fd, bool delayed) {
    int on = delayed ? 0 : 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
      vlog.debug("unable to setsockopt TCP_NODELAY: %d", errno);
      return false;
    }
    return true;
  }

  TcpIo::TcpIo(int fd_, bool closeOnDestroy_, bool connecting_, int inBufSize, int outMaxBufSize)
    : FdIo(fd_, closeOnDestroy_, connecting_, inBufSize, outMaxBufSize, true) {
    // An unfinished connect has no peer to ask about yet; TcpAddrConnector does both steps once it
    // completes.
    if (!connecting_) {
      setNoDelay(fd, false);
      markLoopback();
    }
  }

  void TcpIo::markLoopback() {
    if (localInfo().isLoopback() && peerInfo().isLoopback()) flags.insert("secureTransport");
  }

  // If the lookup throws, peer stays empty and the next call tries again.
  const IpInfo& TcpIo::peerInfo() {
    if (!peer) peer.reset(new IpInfo(fd, false));
    return *peer;
  }

  const IpInfo& TcpIo::localInfo() {
    if (!local) local.reset(new IpInfo(fd, true));
    return *local;
  }

  // Throws when the peer's port can't be looked up, which callers have to handle.
  void TcpIo::setPeerName(const char* name) {
    peerName = formatEndpoint(name, peerInfo().port(), -1, -1);
  }

  // The peer name when there is one, else the peer's numeric endpoint.
  const char* TcpIo::namedPeer() { return peerName.isNull() ? peerInfo().endpointText() : peerName.get(); }

  // Takes the query as a member pointer rather than its result, so that the lookup runs inside the
  // try block.
  template<class Query> const char* TcpIo::guarded(const char* what, Query query, const char* fallback) {
    try {
      return (this->*query)();
    } catch (plat::Exception& e) {
      vlog.error("%s error: %s", what, e.str());
      return fallback;
    }
  }

  const char* TcpIo::peerHost() { return peerInfo().hostText(); }
  const char* TcpIo::peerNumeric() { return peerInfo().endpointText(); }
  const char* TcpIo::localNumeric() { return localInfo().endpointText(); }

  const char* TcpIo::displayName() {
    // The null fallback marks a failure, on which the descriptor's own display name is used.
    const char* text = guarded("displayName", &TcpIo::namedPeer, nullptr);
    return text ? text : FdIo::displayName();
  }
  const char* TcpIo::peerEndpoint() { return guarded("peerEndpoint", &TcpIo::namedPeer, ""); }
  const char* TcpIo::resolvedPeerEndpoint() {
    return guarded("resolvedPeerEndpoint", &TcpIo::peerNumeric, "");
  }
  const char* TcpIo::peerAddress() { return guarded("peerAddress", &TcpIo::peerHost, ""); }
  const char* TcpIo::myEndpoint() { return guarded("myEndpoint", &TcpIo::localNumeric, ""); }

  plat::String TcpIo::errorText(const plat::SystemException& e) {
    switch (e.error) {
    case EPIPE:
    case ECONNRESET: return messageText("io_error_tcp_connreset");
    case ENETUNREACH:
    case EHOSTUNREACH: return messageText("io_error_ip_nethostunreach");
    case ETIMEDOUT: return messageText("io_error_tcp_timedout");
    default: return plat::String();
    }
  }

}
