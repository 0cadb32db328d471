/*
 * Makes one TCP connection to one known address, either blocking through connect or in the
 * background through start. The background path keeps the unfinished TcpIo in pending, waits for
 * it to turn writable, and then either reports it as connected or fails the attempt.
 */
#include "lib1/io/TcpAddrConnector.h"

#include "lib1/io/Messages.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/io/TcpIo.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

#include <cerrno>

namespace {

  plat::LogWriter vlog("TcpAddrConnector");

  const bool registered = (io::registerTranslations(), true);

}

namespace io {

  TcpAddrConnector::TcpAddrConnector(const IpInfo& address_) : address(address_) {}

  TcpAddrConnector::~TcpAddrConnector() { stop(); }

  void TcpAddrConnector::start() {
    if (vlog.enabled(100)) vlog.debug("Trying %s", address.endpointText());
    try {
      int fd = address.connectSocket(SOCK_STREAM, false);
      TcpIo* io;
      try {
        io = new TcpIo(fd, true, true);
      } catch (...) {
        closeFd(fd);
        throw;
      }
      pending = io;
      io->setHandler(this, false);
    } catch (plat::Exception& e) {
      fail(e);
    }
  }

  void TcpAddrConnector::connectDone(Io* io) {
    TcpIo* io_ = pending;
    PLAT_ASSERT(io_ == io);
    try {
      // Writable means only that the connect has ended; the socket's error tells how.
      int err = io_->socketError();
      if (err) throw plat::SystemException("connect", err);
      // The TcpIo constructor skips these two steps for a connecting socket, so they are made up
      // for here.
      setNoDelay(io_->fd, false);
      io_->markLoopback();
      io_->setHandler(nullptr, true);
    } catch (plat::Exception& e) {
      fail(e);
      return;
    }
    // Cleared before the handover, or a later stop, also run by the destructor, would shut down a
    // connection that now belongs to the receiver.
    pending = nullptr;
    reportConnected(io_);
  }

  void TcpAddrConnector::stop() {
    if (pending) {
      TcpIo* io = pending;
      pending = nullptr;
      io->shutdown(false, false);
    }
  }

  void TcpAddrConnector::fail(const plat::Exception& e) { failAttempt(vlog, e); }

  Io* TcpAddrConnector::connect() {
    if (vlog.enabled(100)) vlog.debug("Trying %s", address.endpointText());
    int fd = address.connectSocket(SOCK_STREAM, true);
    return new TcpIo(fd, true, false);
  }

  plat::String TcpAddrConnector::errorText(const plat::SystemException& e) {
    switch (e.error) {
    case ENETUNREACH:
    case EHOSTUNREACH: return messageText("io_error_ip_nethostunreach");
    case ECONNABORTED: return messageText("io_error_tcp_conndropped");
    case ETIMEDOUT: return messageText("io_error_tcp_timedout");
    case ECONNREFUSED: return messageText("io_error_tcp_connrefused");
    default: return plat::String();
    }
  }

}
