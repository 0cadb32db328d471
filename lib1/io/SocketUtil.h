#ifndef LIB1_IO_SOCKETUTIL_H
#define LIB1_IO_SOCKETUTIL_H

#include <sys/socket.h>

// Descriptor and socket calls that make every descriptor close-on-exec from
// its creation and report failures as plat::SystemException named after
// the operation.
namespace io {

  // Once per process, before the first socket: ignores SIGPIPE (unless
  // someone installed an action) and lowers the soft RLIMIT_NOFILE to 1024,
  // since select cannot watch higher descriptors.
  void initSockets();
  // In a forked child before exec: SIGPIPE back to its default and, with
  // restoreLimit, the soft descriptor limit back to what it was.
  void restoreChildState(bool restoreLimit);

  // -1 with errno on failure.
  int createSocket(int family, int type, int protocol);
  void createSocketPair(int fds[2]);
  void createPipe(int fds[2]);
  // -1 when nothing can be accepted now.
  int acceptSocket(int listenFd);
  // Returns also while a non-blocking connect is under way.
  void connectSocket(int fd, const struct sockaddr* addr, socklen_t len);

  void setBlocking(int fd, bool blocking);
  bool getInheritable(int fd);
  bool trySetInheritable(int fd, bool inheritable, bool closeOnFailure);
  void setInheritable(int fd, bool inheritable, bool closeOnFailure);
  int dupFd(int fd);
  bool tryDup2(int oldFd, int newFd);
  void dup2(int oldFd, int newFd);
  void setReceiveBufferSize(int fd, int size);
  int closeFd(int fd);

}

#endif
