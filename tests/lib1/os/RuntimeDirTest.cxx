/*
 * Checks the per-user directory for Unix sockets: how socket paths are built, when the directory
 * is accepted, and which leftover files a sweep removes. The fixture moves the base into a scratch
 * directory, so the tests do not touch the real one. makeRuntimeDir creates or checks the
 * directory and also sweeps it; sweepRuntimeDir can be called alone with filters. The sweep tests
 * bind real sockets, closing some to leave dead files, and then look at which names remain.
 */
#include "lib1/os/RuntimeDir.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Exception.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using zortest::ScratchDir;

namespace {

  class RuntimeDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      os::setRuntimeBaseDir(base.path().c_str());
      // The name holds the effective user id, so it must be built the same way as in the tested
      // code.
      own = base.at(".zor-" + std::to_string(geteuid()));
    }
    // Without this, later tests would use a base that no longer exists.
    void TearDown() override { os::setRuntimeBaseDir(nullptr); }

    // A socket bound at path; listening when live, else closed at once so
    // that only a stale file remains.
    int bindSocket(const std::string& path, bool live) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      struct sockaddr_un addr = {};
      addr.sun_family = AF_UNIX;
      // The path with its null must fit sun_path, which is 108 bytes on Linux.
      strcpy(addr.sun_path, path.c_str());
      EXPECT_EQ(0, bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)));
      if (live) {
        EXPECT_EQ(0, listen(fd, 5));
        return fd;
      }
      // Closing a bound Unix socket does not remove its file; that needs an unlink.
      close(fd);
      return -1;
    }

    // The id of a process that has ended.
    static std::string deadPid() {
      pid_t child = fork();
      // _exit skips the exit handlers and buffers that the child shares with the test program.
      if (child == 0) _exit(0);
      // Without the wait the child would stay a zombie, whose id still counts as existing.
      waitpid(child, nullptr, 0);
      return std::to_string(child);
    }

    bool exists(const std::string& name) { return access((own + "/" + name).c_str(), F_OK) == 0; }

    // Turns the outcome into text, so an unexpected acceptance shows in the comparison.
    std::string refusal() {
      try {
        os::makeRuntimeDir();
      } catch (const plat::Exception& e) {
        return e.str();
      }
      return "<accepted>";
    }

    ScratchDir base;
    std::string own;
  };

}

TEST(RuntimeSocketPath, Forms) {
  os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
  std::string me = std::to_string(geteuid());
  struct Case { const char* name; const char* uid; const char* app; long long pid; int n; std::string path; } cases[] = {
    {"CtrlComms", "1000", "zorviewer", 4711, -1, "/tmp/.zor-1000/zorviewer.CtrlComms.4711"},
    {"CtrlComms", "1000", "zorviewer", 0, -1, "/tmp/.zor-1000/zorviewer.CtrlComms"},
    {"CtrlComms", "1000", "zorviewer", 0, 2, "/tmp/.zor-1000/zorviewer.CtrlComms.0.2"},
    {"CtrlComms", "1000", "zorviewer", 7, 0, "/tmp/.zor-1000/zorviewer.CtrlComms.7.0"},
    {"save", nullptr, "rodorezevuv", 0, 0, "/tmp/.zor-" + me + "/rodorezevuv.save"},
    {"MuiComms", "0x3e8", nullptr, -1, -1, "/tmp/.zor-1000/zorviewer.MuiComms." + std::to_string(getpid())},
  };
  // A process id of 0 is left out unless a positive number follows: 0 and 2 give ".0.2", 0 and 0
  // give nothing, 7 and 0 give ".7.0". An id of -1 means this process. A null user or application
  // stands for the current one, and 0x3e8 is 1000.
  for (const Case& c : cases) {
    plat::DString out;
    os::runtimeSocketPath(out, c.name, c.uid, c.app, c.pid, c.n);
    EXPECT_EQ(c.path, out.str());
  }
  plat::DString out;
  // The user id is parsed as a number before it enters the path, so text with slashes cannot lead
  // out of the base.
  EXPECT_THROW(os::runtimeSocketPath(out, "x", "../../etc", nullptr, 0, 0), plat::BadInt);
}

TEST(RuntimeSocketPath, ParseUid) {
  EXPECT_EQ(1000u, os::parseUid("1000"));
  EXPECT_EQ(16u, os::parseUid("0x10"));
  // A leading 0 means octal, so "010" is 8.
  EXPECT_EQ(8u, os::parseUid("010"));
  EXPECT_EQ(geteuid(), os::parseUid(nullptr));
  // The last value does not fit in the 32 bits of a user id; a sign and trailing letters are
  // refused as well.
  for (const char* bad : {"", "abc", "12x", "-1", "99999999999"})
    EXPECT_THROW(os::parseUid(bad), plat::BadInt) << bad;
}

TEST_F(RuntimeDirTest, MadePrivateWhenMissing) {
  // With no umask, the 0700 checked below can only come from the code itself.
  mode_t old = umask(0);
  plat::String dir = os::makeRuntimeDir();
  umask(old);
  EXPECT_EQ(own, dir.get());
  EXPECT_EQ(0700, ScratchDir::modeOf(own));
  EXPECT_EQ(own, os::makeRuntimeDir().get());  // an existing private one is fine
}

TEST_F(RuntimeDirTest, RefusedUnlessPrivateAndOwn) {
  std::string message = "Runtime directory " + own + " is not a private directory of this user";
  ASSERT_EQ(0, mkdir(own.c_str(), 0700));
  // Set with chmod, because the umask would take bits away from the mode given to mkdir.
  ASSERT_EQ(0, chmod(own.c_str(), 0770));
  EXPECT_EQ(message, refusal());
  EXPECT_EQ(0770, ScratchDir::modeOf(own));  // left as it was

  ASSERT_EQ(0, rmdir(own.c_str()));
  ASSERT_EQ(0, mkdir(base.at("elsewhere").c_str(), 0700));
  // The target is private and owned by this user, so the refusal is for the link itself.
  ASSERT_EQ(0, symlink(base.at("elsewhere").c_str(), own.c_str()));
  EXPECT_EQ(message, refusal());

  ASSERT_EQ(0, unlink(own.c_str()));
  // A plain file in the directory's place is refused with the same message.
  base.write(".zor-" + std::to_string(geteuid()), "");
  EXPECT_EQ(message, refusal());

  // Only root can give a directory to another user; for others this case is left out.
  if (geteuid() == 0) {
    ASSERT_EQ(0, unlink(own.c_str()));
    ASSERT_EQ(0, mkdir(own.c_str(), 0700));
    ASSERT_EQ(0, chown(own.c_str(), 4321, 4321));
    EXPECT_EQ(message, refusal());
  }
}

TEST_F(RuntimeDirTest, SweepRemovesOnlyStaleMatchingSockets) {
  os::makeRuntimeDir();
  const std::string dead = deadPid(), me = std::to_string(getpid());
  // The listening socket must stay because it answers, whatever its name says.
  int live = bindSocket(own + "/zorviewer.CtrlComms.1", true);
  bindSocket(own + "/zorviewer.CtrlComms." + dead, false);
  // This name has no process id, so only the probe can tell that nobody listens.
  bindSocket(own + "/zorviewer.CtrlComms", false);
  bindSocket(own + "/zorviewer.MuiComms." + dead + ".0", false);
  bindSocket(own + "/other.CtrlComms." + dead, false);
  // ScratchDir::write takes a name relative to its base, so the base and the slash are cut from
  // own.
  base.write(own.substr(base.path().size() + 1) + "/zorviewer.CtrlComms.5", "");
  // Bound by a running process that may not listen yet.
  bindSocket(own + "/zorviewer.CtrlComms." + me, false);
  bindSocket(own + "/zorviewer.MuiComms." + me + ".2", false);

  // Both filters apply: the dead sockets of MuiComms and of the other application must survive
  // this first sweep.
  os::sweepRuntimeDir("CtrlComms", "zorviewer");
  EXPECT_TRUE(exists("zorviewer.CtrlComms.1"));
  EXPECT_FALSE(exists("zorviewer.CtrlComms." + dead));
  EXPECT_FALSE(exists("zorviewer.CtrlComms"));
  EXPECT_TRUE(exists("zorviewer.MuiComms." + dead + ".0"));
  EXPECT_TRUE(exists("other.CtrlComms." + dead));
  EXPECT_TRUE(exists("zorviewer.CtrlComms.5"));  // not a socket
  EXPECT_TRUE(exists("zorviewer.CtrlComms." + me));

  // Null filters match every name and application, so the dead ones spared before go now. Those of
  // this running process stay.
  os::sweepRuntimeDir(nullptr, nullptr);
  EXPECT_TRUE(exists("zorviewer.CtrlComms.1"));
  EXPECT_FALSE(exists("zorviewer.MuiComms." + dead + ".0"));
  EXPECT_FALSE(exists("other.CtrlComms." + dead));
  EXPECT_TRUE(exists("zorviewer.CtrlComms." + me));
  EXPECT_TRUE(exists("zorviewer.MuiComms." + me + ".2"));
  close(live);
}

// Opening the folder clears what an earlier run of the application left,
// and nothing of other programs.
TEST_F(RuntimeDirTest, OpeningItSweepsTheApplicationsDeadSockets) {
  // Made by hand, because makeRuntimeDir is the call under test and must first see the directory
  // with the sockets in it.
  ASSERT_EQ(0, mkdir(own.c_str(), 0700));
  const std::string dead = deadPid();
  int live = bindSocket(own + "/zorviewer.MuiComms.1.0", true);
  bindSocket(own + "/zorviewer.CtrlComms." + dead, false);
  bindSocket(own + "/zorviewer.MuiComms." + dead + ".0", false);
  // Dead as well, but it belongs to another application name.
  bindSocket(own + "/rodorezevuv.save", false);
  os::makeRuntimeDir();
  EXPECT_TRUE(exists("zorviewer.MuiComms.1.0"));
  EXPECT_FALSE(exists("zorviewer.CtrlComms." + dead));
  EXPECT_FALSE(exists("zorviewer.MuiComms." + dead + ".0"));
  EXPECT_TRUE(exists("rodorezevuv.save"));
  close(live);
}

TEST_F(RuntimeDirTest, SweepLeavesOtherAndUntrustedDirectories) {
  // Another user's directory, even for root, and the own one while it is
  // not private.
  std::string other = base.at(".zor-4321");
  ASSERT_EQ(0, mkdir(other.c_str(), 0700));
  bindSocket(other + "/zorviewer.CtrlComms.1", false);
  ASSERT_EQ(0, mkdir(own.c_str(), 0700));
  bindSocket(own + "/zorviewer.CtrlComms.2", false);
  // Opened up after the bind, so that only the mode keeps the sweep out.
  ASSERT_EQ(0, chmod(own.c_str(), 0777));

  // Even without filters, neither directory may lose a file.
  os::sweepRuntimeDir(nullptr, nullptr);
  EXPECT_EQ(0, access((other + "/zorviewer.CtrlComms.1").c_str(), F_OK));
  EXPECT_EQ(0, access((own + "/zorviewer.CtrlComms.2").c_str(), F_OK));
}

// A socket of another type answers a stream probe with EPROTOTYPE only
// while it is bound: alive, so it stays; one nobody holds any more goes.
TEST_F(RuntimeDirTest, SweepKeepsBoundSocketsOfOtherTypes) {
  os::makeRuntimeDir();
  // Binds a socket of the given type under own. It returns the descriptor when live; otherwise it
  // closes it and leaves the file.
  auto bindTyped = [&](const std::string& name, int type, bool live) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, (own + "/" + name).c_str());
    EXPECT_EQ(0, bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)));
    // Packet sockets take connections and so must listen; datagram sockets cannot.
    if (type == SOCK_SEQPACKET) {
      EXPECT_EQ(0, listen(fd, 5));
    }
    if (live) return fd;
    close(fd);
    return -1;
  };
  int datagram = bindTyped("zorviewer.Datagram", SOCK_DGRAM, true);
  int packets = bindTyped("zorviewer.Packets", SOCK_SEQPACKET, true);
  bindTyped("zorviewer.DeadDatagram", SOCK_DGRAM, false);
  bindTyped("zorviewer.DeadPackets", SOCK_SEQPACKET, false);

  // These names carry no process id, so the probe alone decides.
  os::sweepRuntimeDir(nullptr, "zorviewer");
  EXPECT_TRUE(exists("zorviewer.Datagram"));
  EXPECT_TRUE(exists("zorviewer.Packets"));
  EXPECT_FALSE(exists("zorviewer.DeadDatagram"));
  EXPECT_FALSE(exists("zorviewer.DeadPackets"));
  close(datagram);
  close(packets);
}

// Only the user's own sockets are the application's: one that another
// user owns stays, dead or not. Only root can hand a socket over.
TEST_F(RuntimeDirTest, SweepLeavesSocketsOfOtherUsers) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a socket away";
  }
  os::makeRuntimeDir();
  const std::string dead = deadPid();
  // This socket is as dead as the one below, so its owner is the sole reason for it to stay.
  bindSocket(own + "/zorviewer.CtrlComms." + dead, false);
  ASSERT_EQ(0, chown((own + "/zorviewer.CtrlComms." + dead).c_str(), 4321, 4321));
  bindSocket(own + "/zorviewer.MuiComms." + dead + ".0", false);

  // The first call made the directory; this one sweeps it.
  os::makeRuntimeDir();
  EXPECT_TRUE(exists("zorviewer.CtrlComms." + dead));
  EXPECT_FALSE(exists("zorviewer.MuiComms." + dead + ".0"));
}
