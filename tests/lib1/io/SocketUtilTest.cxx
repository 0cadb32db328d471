/*
 * Checks the descriptor helpers against the real kernel: close-on-exec flags, the errno left by
 * failed calls, and the process-wide limit and signal state that start-up changes. Checks of that
 * process-wide state run in child processes that hand their result back as an exit code. The other
 * tests work with pipes and loopback sockets in the test process itself. Ports are picked by the
 * kernel and read back, so no fixed port has to be free.
 */
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

  bool closeOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

  // Takes the port in host byte order and converts it; port 0 lets bind choose a free one.
  struct sockaddr_in loopback(int port) {
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }

  // Reads back which port the kernel chose after a bind to port 0.
  int boundPort(int fd) {
    struct sockaddr_in a = {};
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }

  // A listening loopback socket on a free port.
  int listenLoopback() {
    int fd = io::createSocket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = loopback(0);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 4) != 0)
      return -1;
    return fd;
  }

  // The process-wide start-up runs once, so its checks run in a fresh
  // process; each returns 0 or the number of the first failed check.
  int limitLoweredAndRestored(rlim_t soft) {
    struct rlimit rl;
    getrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < 8192) return 0;  // cannot arrange it here
    rl.rlim_cur = soft;
    // Without privileges a lowered hard limit cannot be raised again, which is one more reason to
    // do this in a process that ends right after.
    rl.rlim_max = 8192;
    if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
    io::initSockets();
    getrlimit(RLIMIT_NOFILE, &rl);
    // With a soft limit of 4096, start-up brings it down to 1024 but leaves the hard limit at
    // 8192, so the old soft limit can still be put back.
    if (rl.rlim_cur != 1024 || rl.rlim_max != 8192) return 1;
    struct sigaction sa;
    sigaction(SIGPIPE, nullptr, &sa);
    if (sa.sa_handler != SIG_IGN) return 2;
    // An ignored signal stays ignored across exec, so a child program would inherit SIG_IGN unless
    // the default is restored first.
    io::restoreChildState(true);
    getrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur != soft) return 3;
    sigaction(SIGPIPE, nullptr, &sa);
    if (sa.sa_handler != SIG_DFL) return 4;
    return 0;
  }

  // Does nothing; its address only has to differ from SIG_DFL and SIG_IGN.
  void onPipe(int) {}

  int foreignHandlerKept() {
    struct rlimit rl;
    getrlimit(RLIMIT_NOFILE, &rl);
    // 1000 is already below the 1024 that start-up aims for, so the limit must stay as it is. A
    // soft limit may not exceed the hard one, hence the smaller value.
    rl.rlim_cur = rl.rlim_max < 1000 ? rl.rlim_max : 1000;
    setrlimit(RLIMIT_NOFILE, &rl);
    signal(SIGPIPE, onPipe);
    io::initSockets();
    struct sigaction sa;
    sigaction(SIGPIPE, nullptr, &sa);
    if (sa.sa_handler != onPipe) return 1;
    struct rlimit after;
    getrlimit(RLIMIT_NOFILE, &after);
    if (after.rlim_cur != rl.rlim_cur) return 2;
    return 0;
  }

}

TEST(SocketUtil, StartUpLowersTheLimitAndIgnoresSigpipeAndChildrenGetThemBack) {
  // This style starts the test binary again for each child, so start-up has not yet run there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(limitLoweredAndRestored(4096)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(limitLoweredAndRestored(RLIM_INFINITY)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_exit(foreignHandlerKept()), testing::ExitedWithCode(0), "");
}

TEST(SocketUtil, EveryDescriptorIsCloseOnExec) {
  int sock = io::createSocket(AF_INET, SOCK_STREAM, 0);
  int pair[2], pipeFds[2];
  io::createSocketPair(pair);
  io::createPipe(pipeFds);
  int copy = io::dupFd(pipeFds[0]);
  int target = io::dupFd(pipeFds[0]);
  // The target is already open, so it gets replaced. A plain dup2 would leave the new descriptor
  // inheritable, which the loop below would notice.
  io::dup2(pair[0], target);

  int listener = listenLoopback();
  ASSERT_GE(listener, 0);
  struct sockaddr_in a = loopback(boundPort(listener));
  // The kernel completes the connection into the listen backlog, so one thread can connect first
  // and accept afterwards.
  io::connectSocket(sock, reinterpret_cast<struct sockaddr*>(&a), sizeof(a));
  int accepted = io::acceptSocket(listener);
  ASSERT_GE(accepted, 0);

  for (int fd : {sock, pair[0], pair[1], pipeFds[0], pipeFds[1], copy, target, listener, accepted}) {
    EXPECT_TRUE(closeOnExec(fd)) << fd;
    EXPECT_FALSE(io::getInheritable(fd));
  }
  io::setInheritable(copy, true, false);
  EXPECT_TRUE(io::getInheritable(copy));

  // With SIGPIPE ignored, writing to a closed peer is an error, not the end.
  close(pair[1]);
  EXPECT_EQ(-1, write(pair[0], "x", 1));
  EXPECT_EQ(EPIPE, errno);

  for (int fd : {sock, pair[0], pipeFds[0], pipeFds[1], copy, target, listener, accepted})
    close(fd);
}

TEST(SocketUtil, Dup2Errors) {
  int fds[2];
  io::createPipe(fds);
  errno = 0;
  // A plain dup2 onto the same descriptor succeeds; this helper treats it as an error.
  EXPECT_FALSE(io::tryDup2(fds[0], fds[0]));
  EXPECT_EQ(EINVAL, errno);
  close(fds[1]);
  EXPECT_FALSE(io::tryDup2(fds[1], fds[0]));
  EXPECT_EQ(EBADF, errno);
  try {
    // Same failure as above, but this variant throws and carries errno in the exception.
    io::dup2(fds[1], fds[0]);
    FAIL();
  } catch (plat::SystemException& e) {
    EXPECT_EQ(EBADF, e.error);
    EXPECT_EQ(0, strncmp(e.str(), "dup2: ", 6)) << e.str();
  }
  close(fds[0]);
}

TEST(SocketUtil, AcceptWithNothingPendingAndRefusedConnect) {
  int listener = listenLoopback();
  ASSERT_GE(listener, 0);
  // With a blocking listener and no client the accept below would never return.
  io::setBlocking(listener, false);
  EXPECT_EQ(-1, io::acceptSocket(listener));
  // The port has to be read before the close; afterwards nobody listens there and a connect is
  // refused.
  int port = boundPort(listener);
  close(listener);

  int sock = io::createSocket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = loopback(port);
  try {
    io::connectSocket(sock, reinterpret_cast<struct sockaddr*>(&a), sizeof(a));
    FAIL();
  } catch (plat::SystemException& e) {
    EXPECT_EQ(ECONNREFUSED, e.error);
    EXPECT_EQ(0, strncmp(e.str(), "connect: ", 9)) << e.str();
  }
  close(sock);
}
