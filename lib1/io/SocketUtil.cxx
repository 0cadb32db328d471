/*
 * Wraps the system's descriptor calls so that new descriptors do not leak into executed programs.
 * Where the kernel can set close-on-exec while creating a descriptor, that is used, since a fork
 * in another thread could slip in between two calls; otherwise the flag is added afterwards.
 * Refusals are remembered for the whole process in the two "Works" flags. Functions beginning with
 * "try", and createSocket, report failure through errno, which is therefore saved around clean-up
 * calls.
 */
#include "lib1/io/SocketUtil.h"

#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("SocketUtil");

  // Set without locks: a race costs at most one more refused attempt.
  bool initDone = false;
  // savedLimit holds a value only once this is true.
  bool limitSaved = false;
  struct rlimit savedLimit;
  // Both start out hopeful and are cleared for good at the first refusal.
  bool sockCloexecWorks = true;
  bool dupfdCloexecWorks = true;

  typedef int (*Pipe2Fn)(int*, int);
  typedef int (*Accept4Fn)(int, struct sockaddr*, socklen_t*, int);

  // A static inside the function is built at the first call, so it is ready whenever a caller
  // needs it.
  plat::DynamicFn& pipe2Fn() {
    static plat::DynamicFn fn("c[6,7]", "pipe2");
    return fn;
  }
  plat::DynamicFn& accept4Fn() {
    static plat::DynamicFn fn("c[6,7]", "accept4");
    return fn;
  }

  void logSystemError(const char* op, int err) {
    vlog.error("%s", plat::SystemException(op, err).str());
  }

  // Gives a descriptor made without SOCK_CLOEXEC its flag; on failure both
  // ends of a pair are closed and errno is kept.
  bool makePairPrivate(int fds[2]) {
    // Neither call may close on failure: both ends are closed below, and a second close could hit
    // a descriptor reused by another thread.
    if (io::trySetInheritable(fds[0], false, false) && io::trySetInheritable(fds[1], false, false))
      return true;
    int err = errno;
    close(fds[0]);
    close(fds[1]);
    errno = err;
    return false;
  }

}

namespace io {

  // createSocket calls this by itself; createSocketPair and createPipe do not.
  void initSockets() {
    if (initDone) return;

    struct sigaction old;
    // sa_handler may share storage with sa_sigaction, so it is compared only when SA_SIGINFO is
    // off. With the signal ignored, writing to a closed peer fails with EPIPE instead of ending
    // the process.
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
        old.sa_handler == SIG_DFL) {
      struct sigaction ign = {};
      ign.sa_handler = SIG_IGN;
      sigemptyset(&ign.sa_mask);
      sigaction(SIGPIPE, &ign, nullptr);
    }

    if (getrlimit(RLIMIT_NOFILE, &savedLimit) != 0) {
      logSystemError("getrlimit(RLIMIT_NOFILE)", errno);
    } else {
      limitSaved = true;
      // Only the soft limit changes, 4096 becoming 1024 while 256 stays; the hard limit is kept so
      // that restoreChildState can raise the soft one again.
      if (savedLimit.rlim_cur > 1024) {
        struct rlimit lowered = savedLimit;
        lowered.rlim_cur = 1024;
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
          logSystemError("setrlimit(RLIMIT_NOFILE)", errno);
      }
    }
    initDone = true;
  }

  void restoreChildState(bool restoreLimit) {
    // An ignored signal stays ignored across exec, so the new program would otherwise inherit
    // that.
    signal(SIGPIPE, SIG_DFL);
    if (limitSaved && restoreLimit) {
      struct rlimit now;
      // Read afresh so that the hard limit in force now is written back unchanged.
      if (getrlimit(RLIMIT_NOFILE, &now) == 0) {
        now.rlim_cur = savedLimit.rlim_cur;
        setrlimit(RLIMIT_NOFILE, &now);
      }
    }
  }

  int createSocket(int family, int type, int protocol) {
    initSockets();
    for (;;) {
      // A copy, because another thread may clear the flag meanwhile; it tells how this very socket
      // was made.
      bool withFlag = sockCloexecWorks;
      int fd = socket(family, withFlag ? type | SOCK_CLOEXEC : type, protocol);
      if (fd >= 0) {
        if (!withFlag && !trySetInheritable(fd, false, true)) return -1;
        return fd;
      }
      // The same errors can come from the family or protocol itself. The second try, without the
      // flag, settles that and ends the loop either way.
      if (withFlag && (errno == EINVAL || errno == EPROTONOSUPPORT)) {
        sockCloexecWorks = false;
        continue;
      }
      return -1;
    }
  }

  void createSocketPair(int fds[2]) {
    for (;;) {
      bool withFlag = sockCloexecWorks;
      if (socketpair(AF_UNIX, withFlag ? SOCK_STREAM | SOCK_CLOEXEC : SOCK_STREAM, 0, fds) == 0) {
        if (!withFlag && !makePairPrivate(fds)) throw plat::SystemException("setInheritable", errno);
        return;
      }
      if (withFlag && (errno == EINVAL || errno == EPROTONOSUPPORT)) {
        sockCloexecWorks = false;
        continue;
      }
      throw plat::SystemException("socketpair", errno);
    }
  }

  void createPipe(int fds[2]) {
    // Looked up at run time; where pipe2 exists its failure is final, and pipe serves only where
    // it is absent.
    if (Pipe2Fn p2 = pipe2Fn().as<Pipe2Fn>()) {
      if (p2(fds, O_CLOEXEC) != 0) throw plat::SystemException("pipe2", errno);
      return;
    }
    if (pipe(fds) != 0) throw plat::SystemException("pipe", errno);
    if (!makePairPrivate(fds)) throw plat::SystemException("setInheritable", errno);
  }

  int acceptSocket(int listenFd) {
    int fd;
    if (Accept4Fn a4 = accept4Fn().as<Accept4Fn>()) {
      do {
        fd = a4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
    } else {
      do {
        char addr[128];
        socklen_t len = sizeof(addr);
        fd = accept(listenFd, reinterpret_cast<struct sockaddr*>(addr), &len);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) setInheritable(fd, false, true);
    }
    if (fd >= 0) return fd;
    // These concern one lost or forbidden connection, or none waiting, so the listening socket
    // stays usable and the caller can simply wait on.
    if (errno == EPERM || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
      return -1;
    throw plat::SystemException("accept", errno);
  }

  void connectSocket(int fd, const struct sockaddr* addr, socklen_t len) {
    for (;;) {
      if (connect(fd, addr, len) == 0 || errno == EINPROGRESS) return;
      if (errno != EINTR) throw plat::SystemException("connect", errno);
    }
  }

  void setBlocking(int fd, bool blocking) {
    if (fcntl(fd, F_SETFL, blocking ? 0 : O_NONBLOCK) < 0)
      throw plat::SystemException("setBlocking", errno);
  }

  bool getInheritable(int fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) throw plat::SystemException("getInheritable", errno);
    return !(flags & FD_CLOEXEC);
  }

  bool trySetInheritable(int fd, bool inheritable, bool closeOnFailure) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) return false;
    flags = inheritable ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC;
    if (fcntl(fd, F_SETFD, flags) < 0) {
      if (closeOnFailure) {
        int err = errno;
        close(fd);
        errno = err;
      }
      return false;
    }
    return true;
  }

  void setInheritable(int fd, bool inheritable, bool closeOnFailure) {
    if (!trySetInheritable(fd, inheritable, closeOnFailure))
      throw plat::SystemException("setInheritable", errno);
  }

  int dupFd(int fd) {
    if (dupfdCloexecWorks) {
      int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (copy >= 0) return copy;
      int err = errno;
      // Either the descriptor is bad or the command is refused this way. A plain dup decides: if
      // it works, the descriptor was good and the command is not tried again.
      if (err == EBADF) {
        copy = dup(fd);
        if (copy >= 0) {
          setInheritable(copy, false, true);
          dupfdCloexecWorks = false;
          return copy;
        }
        err = errno;
      }
      // EINVAL is taken to mean that the command is unknown, and plain dup takes over below.
      if (err != EINVAL) throw plat::SystemException("fcntl(F_DUPFD_CLOEXEC)", err);
      dupfdCloexecWorks = false;
    }
    int copy = dup(fd);
    if (copy < 0) throw plat::SystemException("dup", errno);
    setInheritable(copy, false, true);
    return copy;
  }

  bool tryDup2(int oldFd, int newFd) {
    // dup3 refuses equal descriptors but dup2 accepts them; checking first makes both ways below
    // behave alike.
    if (oldFd == newFd) {
      errno = EINVAL;
      return false;
    }
    if (syscall(SYS_dup3, oldFd, newFd, O_CLOEXEC) >= 0) return true;
    if (errno != ENOSYS) return false;
    // The qualifier is needed: a bare dup2 would name this namespace's own function.
    if (::dup2(oldFd, newFd) < 0) return false;
    return trySetInheritable(newFd, false, true);
  }

  void dup2(int oldFd, int newFd) {
    if (!tryDup2(oldFd, newFd)) throw plat::SystemException("dup2", errno);
  }

  void setReceiveBufferSize(int fd, int size) {
    int current;
    socklen_t len = sizeof(current);
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &current, &len) != 0)
      throw plat::SystemException("getsockopt(SO_RCVBUF)", errno);
    // Only ever enlarges. With 212992 in place and 1048576 wanted, each shortage of memory halves
    // the wish to 524288, 262144 and 131072, where the loop ends and the old size stays.
    while (size > current && current > 0) {
      if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == 0) {
        len = sizeof(current);
        // Asked again because the kernel may grant another size than the one requested.
        if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &current, &len) != 0)
          throw plat::SystemException("getsockopt(SO_RCVBUF)", errno);
        break;
      }
      if (errno != ENOMEM && errno != ENOBUFS)
        throw plat::SystemException("setsockopt(SO_RCVBUF)", errno);
      size /= 2;
    }
    vlog.debug("Using receive buffer size of %d KiB", current / 1024);
  }

  int closeFd(int fd) { return close(fd); }

}
