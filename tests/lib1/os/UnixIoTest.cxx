/*
 * Tests Unix-domain connections from the socket file to the accepted Io. The fixture points the
 * runtime directory at a scratch directory and builds a socket path there; listeners bind to such
 * paths, clients connect with os::UnixIo, and the tests run the FdSelectManager until the acceptor
 * has collected the server side. Around that path they check file modes, peer credentials, stale
 * and live socket files, the length limit, the encoding of endpoints, the wrapping of inherited
 * descriptors and the refusal of other users.
 */
#include "lib1/os/UnixIo.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IoAcceptor.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/io/TcpIo.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/InheritedFd.h"
#include "lib1/os/NamedPipeListener.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/plat/DString.h"
#include "tests/lib1/io/CollectingAcceptor.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zortest::ScratchDir;

namespace {

  // The accepting is done while the manager waits, so the condition is checked between short
  // waits. The result tells whether it was met.
  bool runUntil(io::FdSelectManager& mgr, bool (*done)(void*), void* arg) {
    return zortest::waitUntil([&] { return done(arg); }, [&] { mgr.wait(10); });
  }

  bool hasAccepted(void* a) { return !static_cast<CollectingAcceptor*>(a)->accepted.empty(); }

  // Fails the test with the message of the exception the call throws.
  template<class Fn> plat::SystemException systemError(Fn fn) {
    try {
      fn();
    } catch (plat::SystemException& e) {
      return e;
    }
    // ADD_FAILURE does not leave the function, so a value is still needed; its error of 0 matches
    // none of the codes the tests expect.
    ADD_FAILURE() << "no exception";
    return plat::SystemException("none", 0);
  }

  class UnixIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      // The base directory must be set before the path is built, as the path is placed beneath it.
      os::setRuntimeBaseDir(base.path().c_str());
      os::runtimeSocketPath(path, "Test", nullptr, nullptr, -1, -1);
    }
    // The setting outlives the fixture while the scratch directory does not, so it is cleared for
    // the tests that follow.
    void TearDown() override { os::setRuntimeBaseDir(nullptr); }

    ScratchDir base;
    plat::DString path;
    io::FdSelectManager mgr;
  };

}

TEST_F(UnixIoTest, PrivateSocketInPrivateDirectoryAndCredentials) {
  // With an empty umask nothing is masked by chance, so the modes 0600 and 0700 below must come
  // from the code that creates the socket and its directory.
  mode_t old = umask(0);
  std::unique_ptr<os::NamedPipeListener> listener(new os::NamedPipeListener(path.str()));
  // This one call puts the old mask back and shows that the listener left the process mask as it
  // found it.
  EXPECT_EQ(0u, umask(old));
  struct stat st;
  ASSERT_EQ(0, stat(path.str(), &st));
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(0700, ScratchDir::modeOf(base.at(".zor-" + std::to_string(geteuid()))));

  CollectingAcceptor acceptor;
  listener->setAcceptor(&acceptor);
  os::UnixIo client(path.str(), -1);
  ASSERT_TRUE(runUntil(mgr, hasAccepted, &acceptor));
  io::Io* server = acceptor.accepted[0];

  int uid = static_cast<int>(geteuid());
  EXPECT_EQ("<unix-client-" + std::string(path.str()) + "-uid-" + std::to_string(uid) + ">",
            client.displayName());
  EXPECT_EQ("<unix-server-" + std::string(path.str()) + "-uid-" + std::to_string(uid) + ">",
            server->displayName());
  for (io::Io* io : {static_cast<io::Io*>(&client), server}) {
    EXPECT_TRUE(io->hasFlag("secureTransport"));
  }
  EXPECT_TRUE(server->hasFlag("incoming"));
  EXPECT_EQ(geteuid(), client.peerUid());
  EXPECT_NO_THROW(client.credTransferCheck(geteuid()));
  try {
    // A uid one higher than the peer's stands for a different user.
    client.credTransferCheck(geteuid() + 1);
    FAIL() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("credTransferCheck(): uid mismatch", e.str());
  }
  // The client is bound to no path; the server is.
  EXPECT_STREQ("", server->peerEndpoint());
  EXPECT_EQ("[unix:" + std::string(path.str()) + "]", client.peerEndpoint());

  // Destroying the listener must also remove its socket file.
  listener.reset();
  EXPECT_NE(0, access(path.str(), F_OK));
}

TEST_F(UnixIoTest, LivePathIsRefusedStalePathIsTaken) {
  os::NamedPipeListener first(path.str());
  // The first listener is still alive on this path, so the second must fail and leave it in place.
  plat::SystemException e = systemError([&] { os::NamedPipeListener second(path.str()); });
  EXPECT_EQ(EADDRINUSE, e.error);
  // The comparison covers the 18 characters of the fixed text and leaves the rest of the message
  // open.
  EXPECT_TRUE(strncmp(e.str(), "name already bound", 18) == 0) << e.str();

  // A socket file whose process is gone.
  std::string stale = base.at("stale");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(0, bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)));
  // Closing the descriptor does not remove the file that bind created, so the path exists with
  // nobody listening.
  close(fd);
  EXPECT_FALSE(os::UnixIo::probe(stale.c_str(), false));
  os::UnixListener taken(stale.c_str(), true, false, true);
  // A successful probe shows that the new listener really answers on the path that was dead
  // before.
  EXPECT_TRUE(os::UnixIo::probe(stale.c_str(), false));
}

TEST_F(UnixIoTest, PathLengthLimit) {
  std::string dir = base.path() + "/";
  // On Linux sun_path holds 108 bytes with the ending zero, so 107 characters is the longest path
  // that fits and one more must be refused by listener and client alike.
  std::string ok = dir + std::string(107 - dir.size(), 'a');
  std::string tooLong = ok + "b";
  ASSERT_EQ(107u, ok.size());
  EXPECT_NO_THROW(os::UnixListener(ok.c_str(), false, false, true));
  EXPECT_EQ(ENAMETOOLONG, systemError([&] { os::UnixListener l(tooLong.c_str(), false, false, true); }).error);
  EXPECT_EQ(ENAMETOOLONG, systemError([&] { os::UnixIo::connectSocket(tooLong.c_str(), false, false); }).error);
}

TEST_F(UnixIoTest, PeerEndpointEncodesEachComponent) {
  ScratchDir dir;
  // The percent sign must come out as %25 while the slashes between components stay as they are.
  std::string sub = dir.at("a%b");
  ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
  std::string sock = sub + "/s";
  os::UnixListener listener(sock.c_str(), false, false, true);
  os::UnixIo client(sock.c_str(), -1);
  std::string expected = "[unix:" + dir.path() + "/a%25b/s]";
  EXPECT_EQ(expected, client.peerEndpoint());
  // Asking again must give the same text; encoding the stored result a second time would turn %25
  // into %2525.
  EXPECT_EQ(expected, client.peerEndpoint());
}

TEST_F(UnixIoTest, WrappedDescriptorsByKind) {
  int pair[2];
  // Neither end of a socket pair is bound to a path, hence "anon" in the display name and an empty
  // endpoint.
  io::createSocketPair(pair);
  io::Io* unix = os::wrapInheritedFd(pair[0]);
  ASSERT_NE(nullptr, dynamic_cast<os::UnixIo*>(unix));
  EXPECT_EQ("<unix-server-anon-uid-" + std::to_string(geteuid()) + ">", unix->displayName());
  EXPECT_STREQ("", unix->peerEndpoint());
  EXPECT_TRUE(unix->hasFlag("secureTransport"));
  unix->shutdown(false, false);
  close(pair[1]);

  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  io::Io* plain = os::wrapInheritedFd(pipeFds[0]);
  EXPECT_NE(nullptr, plain->asFdIo());
  EXPECT_EQ(nullptr, plain->asTcpIo());
  EXPECT_EQ(nullptr, dynamic_cast<os::UnixIo*>(plain));
  // Descriptors from pipe() are inheritable at first, so the wrapping must have cleared that.
  EXPECT_FALSE(io::getInheritable(pipeFds[0]));
  plain->shutdown(false, false);
  close(pipeFds[1]);

  int lfd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at zero for the system to choose, and getsockname then writes the chosen one
  // into sa for the connect below.
  ASSERT_EQ(0, bind(lfd, reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa)));
  ASSERT_EQ(0, listen(lfd, 1));
  socklen_t len = sizeof(sa);
  getsockname(lfd, reinterpret_cast<struct sockaddr*>(&sa), &len);
  int cfd = socket(AF_INET, SOCK_STREAM, 0);
  // The kernel completes the connection from the listen backlog, so no accept is needed here.
  ASSERT_EQ(0, connect(cfd, reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa)));
  io::Io* tcp = os::wrapInheritedFd(cfd);
  EXPECT_NE(nullptr, tcp->asTcpIo());
  tcp->shutdown(false, false);
  close(lfd);
}

TEST_F(UnixIoTest, ConnectionsFromOtherUsersAreClosed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ScratchDir dir;
  // The child runs as another user and must be able to pass through this directory to reach the
  // socket.
  chmod(dir.path().c_str(), 0755);
  std::string sock = dir.at("open");
  os::UnixListener listener(sock.c_str(), false, false, false);
  CollectingAcceptor acceptor;
  listener.setAcceptor(&acceptor);
  zortest::LogCapture log("UnixListener");

  pid_t child = fork();
  if (child == 0) {
    // The group is changed first, because after setuid the process no longer has the right to
    // change it. The exit codes 2 and 3 tell a failed switch of user from a failed connect.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    try {
      int fd = os::UnixIo::connectSocket(sock.c_str(), false, false);
      (void)!write(fd, "x", 1);
      _exit(0);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  // The child can finish before the manager runs, as its connection waits in the backlog. Its
  // status 0 shows that the connect itself worked and the refusal came from the listener
  // afterwards.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  zortest::waitUntil([&] { return log.count("from user 65534") > 0; }, [&] { mgr.wait(10); });
  EXPECT_EQ(1, log.count("from user 65534"));
  EXPECT_TRUE(acceptor.accepted.empty());

  // The listener goes on with connections of its own user.
  os::UnixIo client(sock.c_str(), -1);
  EXPECT_TRUE(runUntil(mgr, hasAccepted, &acceptor));
}
