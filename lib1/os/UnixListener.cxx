/*
 * Binds a socket file, hands out connections from processes of the same user and removes the file
 * at the end. Unless forced, the constructor first asks UnixIo::probe whether the path is in use,
 * since the later unlink would take the file away from a running server. From then on accept
 * compares each peer with the effective user and wraps the socket in a UnixIo, while a timer
 * renews the file's time stamp.
 */
#include "lib1/os/UnixListener.h"

#include "lib1/io/SocketUtil.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/os/UnixIo.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Path.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

namespace {

  plat::LogWriter vlog("UnixListener");

  // 24 * 60 * 60 * 1000, one day.
  const int touchIntervalMs = 86400000;
  const int backlog = 5;

  // The runtime directory is made and checked by its own code; any other
  // parent is made private when missing.
  void makeParent(const char* path) {
    plat::String dir = plat::dirName(path);
    plat::DString probe;
    // The name "x" is a dummy: only the directory part of the resulting path is compared.
    os::runtimeSocketPath(probe, "x", nullptr, nullptr, 0, 0);
    plat::String runtimeDir = plat::dirName(probe.str());
    if (strcmp(dir.get(), runtimeDir.get()) == 0)
      os::makeRuntimeDir();
    else
      plat::mkDir(dir, true, false);
  }

}

namespace os {

  UnixListener::UnixListener(const char* path_, bool createParent, bool force, bool privateMode,
                             bool datagram)
    : io::FdListener(-1), path(path_), touchTimer(this) {
    if (!force && UnixIo::probe(path, datagram))
      throw plat::SystemException("name already bound", EADDRINUSE);
    struct sockaddr_un addr;
    if (strlen(path) >= sizeof(addr.sun_path))
      throw plat::SystemException("UnixListener", ENAMETOOLONG);
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path);
    if (createParent) makeParent(path);
    int s = io::createSocket(AF_UNIX, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (s < 0) throw plat::SystemException("socket", errno);
    // bind fails with EADDRINUSE if the file exists, even when nobody serves on it. A missing file
    // is no error here.
    unlink(path);
    try {
      bindUnderUmask(s, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr), privateMode);
      if (!datagram && listen(s, backlog) != 0) throw plat::SystemException("listen", errno);
    } catch (plat::Exception&) {
      // The destructor does not run when the constructor throws, so s is closed here; fd takes it
      // over only once each step has succeeded.
      close(s);
      throw;
    }
    fd = s;
    touchTimer.start(touchIntervalMs);
  }

  UnixListener::~UnixListener() {
    unlink(path);
    touchTimer.stop();
    path = nullptr;
  }

  void UnixListener::bindUnderUmask(int s, const struct sockaddr* address, socklen_t length,
                                    bool privateMode) {
    // bind creates the file with 0777 less the mask: without 0177 that leaves 0600, without 0111
    // it leaves 0666. The mask belongs to the whole process, so it is restored before a failure is
    // thrown.
    mode_t old = umask(privateMode ? 0177 : 0111);
    int r = bind(s, address, length);
    int err = errno;
    umask(old);
    if (r != 0) throw plat::SystemException("bind", err);
  }

  io::Io* UnixListener::accept() {
    int s;
    try {
      s = io::acceptSocket(fd);
    } catch (plat::SystemException& e) {
      // Without a free descriptor the connection stays queued and would wake the loop again at
      // once, hence the pause.
      if ((e.error == ENFILE || e.error == EMFILE) && getAcceptor()) {
        backOff();
        return nullptr;
      }
      throw;
    }
    if (s < 0) return nullptr;
    // The file's mode keeps others out only as long as nobody loosens it;
    // the kernel's word on the peer is final.
    uid_t uid;
    if (getPeerCred(s, &uid, nullptr) != 0) {
      vlog.error("closing connection on %s: %s", path.get(),
                 plat::SystemException("getpeereid", errno).str());
      close(s);
      return nullptr;
    }
    // This turns root away as well, unless the listener itself runs as root.
    if (uid != geteuid()) {
      vlog.error("closing connection on %s from user %d", path.get(), static_cast<int>(uid));
      close(s);
      return nullptr;
    }
    return new UnixIo(path, s);
  }

  bool UnixListener::timerExpired(plat::Timer* timer) {
    // The base class gets its own timers through the same method.
    if (timer != &touchTimer) return io::FdListener::timerExpired(timer);
    utime(path, nullptr);
    return true;
  }

}
