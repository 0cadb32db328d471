/*
 * Opens a listening TCP socket and turns incoming connections into TcpIo objects. The constructors
 * adopt or bind a socket and then make it listen. accept separates trouble with a single
 * connection, which gives null, from trouble with the listening socket, which is thrown.
 */
#include "lib1/io/TcpListener.h"

#include "lib1/io/FdManager.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/io/TcpIo.h"
#include "lib1/plat/FdReady.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("TcpListener");

  const int backlog = 5;

  // Errors of accept that belong to one connection (a network error
  // pending on it), not to the listening socket.
  bool isConnectionError(int err) {
    switch (err) {
    case ENETDOWN: case EPROTO: case ENOPROTOOPT: case EHOSTDOWN: case ENONET:
    case EHOSTUNREACH: case EOPNOTSUPP: case ENETUNREACH: case ECONNRESET: case ETIMEDOUT:
      return true;
    default:
      return false;
    }
  }

}

namespace io {

  TcpListener::TcpListener(int fd_) : FdListener(fd_) { startListening(); }

  TcpListener::TcpListener(const IpInfo& address) : FdListener(address.bindSocket(SOCK_STREAM)) {
    startListening();
  }

  TcpListener::TcpListener(int port, int family, bool loopbackOnly)
    : FdListener(IpInfo(port, loopbackOnly, family).bindSocket(SOCK_STREAM)) {
    startListening();
  }

  void TcpListener::startListening() {
    if (listen(fd, backlog) != 0) {
      // errno is saved first because close may change it. The base is already constructed, so its
      // destructor runs after the throw; fd is set to -1 so that it doesn't find the closed
      // number.
      int err = errno;
      close(fd);
      fd = -1;
      throw plat::SystemException("listen", err);
    }
  }

  // Read from the socket rather than from the constructor's arguments, so it also works for an
  // adopted descriptor.
  const IpInfo& TcpListener::localInfo() {
    if (!local) local.reset(new IpInfo(fd, true));
    return *local;
  }

  Io* TcpListener::accept() {
    int s;
    try {
      s = acceptSocket(fd);
    } catch (plat::SystemException& e) {
      // Out of descriptors, the waiting connection can't be taken, and retrying at once would fail
      // the same way, hence the back-off. Without an acceptor the error is thrown.
      if ((e.error == ENFILE || e.error == EMFILE) && getAcceptor()) {
        backOff();
        return nullptr;
      }
      if (isConnectionError(e.error)) {
        vlog.error("incoming connection failed: %s", e.str());
        return nullptr;
      }
      throw;
    }
    if (s < 0) return nullptr;
    // A peer that reset at once has no address any more; the connection
    // is useless, the listener is fine.
    struct sockaddr_storage peer;
    socklen_t len = sizeof(peer);
    if (getpeername(s, reinterpret_cast<struct sockaddr*>(&peer), &len) != 0) {
      plat::SystemException e("getpeername", errno);
      close(s);
      vlog.error("incoming connection failed: %s", e.str());
      return nullptr;
    }
    if (fdMgr) fdMgr->fdAccepted(s);
    try {
      return new TcpIo(s, true, false);
    } catch (plat::Exception& e) {
      // The connection's base has already closed the descriptor.
      vlog.error("incoming connection failed: %s", e.str());
      return nullptr;
    }
  }

  // Null doesn't always mean that the time ran out: accept also gives null for a connection that
  // failed, even when there is no limit.
  Io* TcpListener::waitForConnection(int ms) {
    if (!plat::waitFdReady(fd, false, ms)) return nullptr;
    return accept();
  }


}
