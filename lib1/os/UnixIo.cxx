/*
 * Connects to Unix-domain sockets, wraps sockets that are already connected, and tells who is at
 * the other end from what the kernel recorded. The constructor and probe both go through
 * connectSocket, which closes its descriptor on failure and otherwise hands it to the caller.
 * getPeerCred supplies the peer's user for the connection's name as well as for the credential
 * check.
 */
#include "lib1/os/UnixIo.h"

#include "lib1/io/EndpointUri.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/DString.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

  bool fillAddress(struct sockaddr_un& addr, const char* path) {
    // The >= keeps a byte for the terminating zero. A null path fails too, and connectSocket
    // reports both cases as ENAMETOOLONG.
    if (!path || strlen(path) >= sizeof(addr.sun_path)) return false;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path);
    return true;
  }

}

namespace os {

  int getPeerCred(int fd, uid_t* uid, gid_t* gid) {
    struct ucred cred;
    socklen_t len = sizeof(cred);
    // The kernel notes these ids when the connection is made, so a later change of the peer's user
    // does not show.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    if (len != sizeof(cred)) {
      errno = EINVAL;
      return -1;
    }
    if (uid) *uid = cred.uid;
    if (gid) *gid = cred.gid;
    return 0;
  }

  void credTransferSend(io::Io*) {}

  UnixIo::UnixIo(const char* path, int fd_, bool datagram)
    : io::FdIo(fd_ < 0 ? connectSocket(path, datagram, false) : fd_, true) {
    flags.insert("secureTransport");
    // The argument fd_ still tells the two cases apart, while fd is the base's connected socket in
    // both.
    const char* role = fd_ < 0 ? "client" : "server";
    const char* shown = path ? path : "anon";
    uid_t uid;
    if (getPeerCred(fd, &uid, nullptr) == 0)
      name.appendFormat("<unix-%s-%s-uid-%d>", role, shown, static_cast<int>(uid));
    else
      name.appendFormat("<unix-%s-%s>", role, shown);
  }

  UnixIo::~UnixIo() {}

  int UnixIo::connectSocket(const char* path, bool datagram, bool nonBlocking) {
    struct sockaddr_un addr;
    if (!fillAddress(addr, path)) throw plat::SystemException("UnixIo", ENAMETOOLONG);
    int s = io::createSocket(AF_UNIX, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (s < 0) throw plat::SystemException("socket", errno);
    // Set before connect, so that a full queue gives EAGAIN at once instead of a wait.
    if (nonBlocking) {
      try {
        io::setBlocking(s, false);
      } catch (plat::Exception&) {
        close(s);
        throw;
      }
    }
    int r;
    do {
      r = connect(s, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr));
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      int err = errno;
      close(s);
      throw plat::SystemException("connect", err);
    }
    return s;
  }

  bool UnixIo::probe(const char* path, bool datagram) {
    try {
      close(connectSocket(path, datagram, !datagram));
      return true;
    } catch (plat::SystemException& e) {
      // No file, nobody listening or a socket of the other type means no server. EAGAIN does mean
      // one, whose queue is full. What is left, such as EACCES, proves neither and goes to the
      // caller.
      if (e.error == ECONNREFUSED || e.error == ENOENT || e.error == EPROTOTYPE) return false;
      if (!datagram && (e.error == EAGAIN || e.error == EWOULDBLOCK)) return true;
      throw;
    }
  }

  uid_t UnixIo::peerUid() {
    uid_t uid;
    if (getPeerCred(fd, &uid, nullptr) != 0) throw plat::SystemException("getpeereid", errno);
    return uid;
  }

  void UnixIo::credTransferCheck(uid_t expectedUid) {
    if (hasPeerCredentials() && peerUid() != expectedUid)
      throw plat::Exception("credTransferCheck(): uid mismatch");
  }

  const char* UnixIo::peerEndpoint() {
    // Kept after the first success; the returned text belongs to this object.
    if (!peerName.isNull() && *peerName.get()) return peerName.get();
    struct sockaddr_un addr;
    socklen_t len = sizeof(addr);
    memset(&addr, 0, sizeof(addr));
    // An unnamed peer gives a length without a path, and an abstract name begins with a zero byte;
    // both yield the empty text.
    if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&addr), &len) != 0 ||
        len <= sizeof(sa_family_t) || addr.sun_path[0] != '/')
      return "";
    size_t pathLength = len - offsetof(struct sockaddr_un, sun_path);
    plat::String path = plat::strDup(addr.sun_path, static_cast<int>(pathLength));
    plat::DString text;
    text.append("[unix:");
    char* cursor = path.buf();
    bool first = true;
    while (char* component = plat::strSplit(cursor, '/')) {
      // Components are encoded one by one so that the slashes between them stay as they are.
      if (!first) text.append("/");
      first = false;
      text.append(io::uriEncode(component));
    }
    text.append("]");
    peerName = text.release();
    return peerName.get();
  }

}
