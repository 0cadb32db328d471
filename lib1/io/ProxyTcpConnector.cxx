/*
 * Carries an attempt from reaching the proxy to handing over the tunnel. Without a ready
 * connection, startConnect has a TcpConnector open one, and connected() passes it to start(),
 * which takes over its events and streams and begins the subclass's handshake. Readable events
 * then drive processHandshake until the subclass ends in openTunnel or an exception reaches fail.
 * proxyIo, in and out are set and cleared together, and a null proxyIo means there is nothing to
 * release.
 */
#include "lib1/io/ProxyTcpConnector.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/NamedIo.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/plat/LogWriter.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("ProxyTcpConnector");

}

namespace io {

  ProxyTcpConnector::ProxyTcpConnector(const char* host, int port, const char* name,
                                       const char* type, const char* translatedType,
                                       Io* proxyIo_, ProxyPasswdPrompt* prompt_)
    : targetHost(unbracketHost(host)), proxyName(name), targetPort(port), proxyIo(proxyIo_),
      prompt(prompt_), typeText(type), translatedTypeText(translatedType) {}

  ProxyTcpConnector::~ProxyTcpConnector() {
    stop();
    plat::wipeAndReplace(user, plat::String());
    plat::wipeAndReplace(password, plat::String());
  }

  void ProxyTcpConnector::setUserPasswd(const char* u, const char* p) {
    plat::wipeAndReplace(user, plat::String(u));
    plat::wipeAndReplace(password, plat::String(p));
  }

  bool ProxyTcpConnector::isPlainHostText(const char* host) {
    // Read as unsigned so that bytes above 127 do not count as negative and pass. The loop stops
    // at the terminator, which strchr would otherwise find in its list.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(host); *p; p++)
      if (*p <= ' ' || *p == 127 || strchr(",/@?#[]", *p)) return false;
    return *host != 0;
  }

  void ProxyTcpConnector::checkTargetName(size_t maxLength) const {
    if (!isPlainHostText(targetHost)) throw EndpointInvalid("io_error_endpoint_proxyname");
    if (maxLength && strlen(targetHost) > maxLength) throw EndpointInvalid("io_error_endpoint_proxylong");
  }

  void ProxyTcpConnector::startConnect(IoConnected* r) {
    if (proxyIo) {
      IoConnectorBase::startConnect(r);
      return;
    }
    // The base's startConnect is not run on this path, so the receiver is stored here.
    receiver = r;
    tcpConnector.reset(new TcpConnector(proxyName, -1, 0));
    tcpConnector->startConnect(this);
  }

  const char* ProxyTcpConnector::connectionType(bool translated) {
    return translated ? translatedTypeText.get() : typeText.get();
  }

  void ProxyTcpConnector::connected(IoConnector*, Io* io) {
    releaseProxyIo();
    proxyIo = io;
    start();
  }

  void ProxyTcpConnector::connectFailed(IoConnector*, const plat::Exception& e) {
    // Both the error and the cause it points to live only for this report.
    ProxyError error(ProxyError::BadConnection, proxyName);
    error.cause = &e;
    reportFailed(error);
  }

  void ProxyTcpConnector::start() {
    try {
      proxyIo->setHandler(this, true);
      in = proxyIo->inStream;
      out = proxyIo->outStream;
      startHandshake();
    } catch (plat::Exception& e) {
      fail(e);
    }
  }

  void ProxyTcpConnector::stop() {
    tcpConnector.reset();
    releaseProxyIo();
  }

  void ProxyTcpConnector::releaseProxyIo() {
    if (proxyIo) {
      // Detached first, so that the shutdown does not come back through ioShutdown and fail the
      // attempt.
      proxyIo->setHandler(nullptr, false);
      proxyIo->shutdown(false, false);
    }
    proxyIo = nullptr;
    in = nullptr;
    out = nullptr;
  }

  void ProxyTcpConnector::setReadInterest(bool on) {
    if (proxyIo) proxyIo->setHandler(this, on);
  }

  void ProxyTcpConnector::markProxyReadable() {
    if (proxyIo) proxyIo->markReadable();
  }

  void ProxyTcpConnector::ioReadable(Io*) {
    try {
      // One event may bring data for several steps; the loop ends when a step has to wait or the
      // handshake is over.
      while (processHandshake()) {
      }
    } catch (plat::Exception& e) {
      fail(e);
    }
  }

  void ProxyTcpConnector::ioShutdown(Io*) {
    // The connection is deleting itself.
    proxyIo = nullptr;
    in = nullptr;
    out = nullptr;
    fail(plat::Exception("ioShutdown"));
  }

  void ProxyTcpConnector::throwError(int kind, const char* detail) {
    throw ProxyError(kind, proxyName, detail);
  }

  void ProxyTcpConnector::fail(const plat::Exception& e) {
    const ProxyError* given = dynamic_cast<const ProxyError*>(&e);
    ProxyError wrapped(ProxyError::Unknown, proxyName, e.str());
    if (!given) wrapped.cause = &e;
    // Both arms are lvalues, so no copy is made here; a copy would lose the cause just set.
    failAttempt(vlog, given ? *given : wrapped);
  }

  void ProxyTcpConnector::openTunnel() {
    plat::String target = formatEndpoint(targetHost, targetPort, -1, -1);
    Io* tunnel = proxyIo;
    // From here on the connection belongs to the receiver: with the member cleared, stop() and the
    // destructor no longer shut it down.
    proxyIo = nullptr;
    in = nullptr;
    out = nullptr;
    // Being on the loopback says nothing about the road from the proxy on.
    tunnel->flags.erase("secureTransport");
    tunnel->setHandler(nullptr, false);
    // No resolved endpoint is passed, so NamedIo answers that with target too instead of revealing
    // the proxy's.
    NamedIo* wrapper = new NamedIo(tunnel, nullptr, target, targetHost, target);
    wrapper->flags.erase("secureTransport");
    reportConnected(wrapper);
  }

}
