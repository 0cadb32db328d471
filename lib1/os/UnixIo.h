#ifndef LIB1_OS_UNIXIO_H
#define LIB1_OS_UNIXIO_H

#include "lib1/io/FdIo.h"
#include "lib1/plat/String.h"

#include <sys/types.h>

namespace io { class Io; }

namespace os {

  // A connection over a Unix-domain socket. Only processes on this host
  // can reach it, so it always carries "secureTransport".
  class UnixIo : public io::FdIo {
  public:
    // With fd < 0 connects to path (role "client"); otherwise wraps fd, an
    // accepted or inherited socket (role "server"). path may be null.
    UnixIo(const char* path, int fd, bool datagram = false);
    ~UnixIo() override;

    // A close-on-exec socket connected to path. Throws "UnixIo"
    // (ENAMETOOLONG), "socket" or "connect".
    static int connectSocket(const char* path, bool datagram, bool nonBlocking);
    // Whether a server answers on path.
    static bool probe(const char* path, bool datagram);
    static bool hasPeerCredentials() { return true; }

    // Throws "getpeereid".
    uid_t peerUid();
    // Throws "credTransferCheck(): uid mismatch" when the peer runs as
    // another user.
    void credTransferCheck(uid_t expectedUid);

    // "[unix:<path>]" of a peer bound to an absolute path, else "".
    const char* peerEndpoint() override;

  private:
    plat::String peerName;
  };

  // SO_PEERCRED: 0, or -1 with errno (EINVAL for a short answer).
  int getPeerCred(int fd, uid_t* uid, gid_t* gid);

  // The sender's half of the credential check: here the receiver reads
  // the credentials from the socket, so nothing is sent.
  void credTransferSend(io::Io* io);

}

#endif
