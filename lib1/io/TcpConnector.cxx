/*
 * Turns a host and port into a connected Io. The asynchronous path goes from startConnect to the
 * resolver, from resolved to an IoConnectorMulti holding one TcpAddrConnector per address, and
 * from there to connected or connectFailed. connectNow does the same work on the calling thread
 * with a local IoConnectorMulti.
 */
#include "lib1/io/TcpConnector.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/Messages.h"
#include "lib1/io/TcpAddrConnector.h"
#include "lib1/io/TcpIo.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"

namespace {

  plat::LogWriter vlog("TcpConnector");

  const bool registered = (io::registerTranslations(), true);

}

namespace io {

  TcpConnector::TcpConnector(const char* host_, int port_)
    : host(unbracketHost(host_)), port(port_) {}

  TcpConnector::TcpConnector(const char* endpoint, int basePort, int displayRange) : port(0) {
    plat::String bracketed;
    parseEndpoint(endpoint, bracketed, &port, basePort, displayRange);
    host = unbracketHost(bracketed);
  }

  TcpConnector::~TcpConnector() {
    setResolver(nullptr);
    multi.reset();
  }

  // Cancels a request still pending with the old resolver, so that it cannot call back into this
  // object after cancel or destruction.
  void TcpConnector::setResolver(IpResolver* r) {
    if (resolver) resolver->cancel(this);
    resolver = r;
  }

  void TcpConnector::startConnect(IoConnected* r) {
    receiver = r;
    setResolver(getIpResolver());
    resolver->resolve(this, host, port, 0);
  }

  void TcpConnector::resolveFailed(IpResolver*, const plat::Exception& e) {
    resolver = nullptr;
    reportFailed(e);
  }

  void TcpConnector::resolved(IpResolver*, const IpInfoList& addresses) {
    // The request has been answered, so the pointer is dropped directly; setResolver would cancel
    // it.
    resolver = nullptr;
    multi.reset(new IoConnectorMulti());
    for (const IpInfo& a : addresses) multi->add(new TcpAddrConnector(a));
    // An empty list has nothing to try and would otherwise go on to startConnect; it is reported
    // as a resolve failure.
    if (multi->size() == 0) {
      resolveFailed(nullptr, IpResolver::IpResolveException("No address to connect to"));
      return;
    }
    multi->startConnect(this);
  }

  void TcpConnector::connected(IoConnector*, Io* io) {
    try {
      if (TcpIo* tcp = io->asTcpIo()) tcp->setPeerName(host);
    } catch (plat::Exception& e) {
      // Nobody else has received io yet, so it is shut down here before the failure is reported.
      io->shutdown(false, false);
      reportFailed(e);
      return;
    }
    reportConnected(io);
  }

  void TcpConnector::connectFailed(IoConnector*, const plat::Exception& e) { reportFailed(e); }

  void TcpConnector::cancel() {
    receiver = nullptr;
    setResolver(nullptr);
    multi.reset();
  }

  const char* TcpConnector::connectionType(bool translated) {
    return translated ? PLAT_TEXT("io_tcp_connection_type") : "Direct TCP";
  }

  Io* TcpConnector::connectNow() {
    vlog.debug("connect to %s:%d", host.get(), port);
    IpInfoList addresses;
    resolveHost(addresses, host, port, 0);
    IoConnectorMulti local;
    for (const IpInfo& a : addresses) local.add(new TcpAddrConnector(a));
    Io* io = local.connect();
    if (TcpIo* tcp = io->asTcpIo()) {
      try {
        tcp->setPeerName(host);
      } catch (...) {
        io->shutdown(false, false);
        throw;
      }
    }
    return io;
  }

}
