/*
 * Checks how a list of recent hosts is read, extended and shortened in a file, and which
 * connections end up in it. The first group calls the module directly on a session without
 * features and compares the file's text or the names read back. The second group runs sessions
 * against loopback ports and looks at the file once they have closed. The user directory and the
 * MRUEntries limit are global, so the first fixture sets both before a test and resets them after
 * it.
 */
#include "libs/cmisc/CModuleMru.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IpInfo.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/Configuration.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"

#include "tests/libs/cmisc/FeatureSession.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using zortest::ScratchDir;

namespace {

  void setMruEntries(int n) {
    plat::Configuration::global()->set("MRUEntries", std::to_string(n).c_str(), 50);
  }

  // A null string turns into "<null>", because a std::string cannot be built from a null pointer.
  std::vector<std::string> strings(const plat::StringList& list) {
    std::vector<std::string> out;
    for (const plat::String& s : list) out.push_back(s.get() ? s.get() : "<null>");
    return out;
  }

  // The recent-hosts module of a session without features, over a scratch
  // user directory.
  struct RecentHosts : public ::testing::Test {
    RecentHosts() : session(nullptr, nullptr, nullptr), mru(&session) {
      os::userConfigDir = plat::String(dir.path().c_str());
      setMruEntries(20);
    }
    ~RecentHosts() override {
      setMruEntries(20);
      os::userConfigDir = plat::String();
    }
    std::string file() const { return ScratchDir::read(dir.at("recent_hosts")); }
    std::vector<std::string> read() { return strings(mru.readList()); }

    // Members are built in this order: the directory exists before the constructor body uses its
    // path, and the session before the module that takes its address. Destruction runs the other
    // way round.
    ScratchDir dir;
    vwr::CSession session;
    cmisc::CModuleMru mru;
  };

  typedef std::vector<std::string> Names;

}

TEST_F(RecentHosts, ReadingLines) {
  // Either line ending is accepted, the last line needs none, and white space around a name is
  // trimmed. An empty line still counts as a name: the fourth text gives "a", "" and "b".
  struct Case {
    std::string text;
    Names names;
  } cases[] = {
    {"a\nb\n", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\nb", {"a", "b"}},
    {"  a \t\n\nb\r", {"a", "", "b"}},
    {"", {}},
  };
  for (const Case& c : cases) {
    dir.write("recent_hosts", c.text);
    EXPECT_EQ(c.names, read()) << c.text;
  }
  // A missing file reads as an empty list, not as an error.
  unlink(dir.at("recent_hosts").c_str());
  EXPECT_EQ(Names(), read());
}

TEST_F(RecentHosts, LineLengthLimit) {
  // 262144 characters is the longest line accepted; one more makes the whole read throw, although
  // the first line is good.
  std::string longest(262144, 'x');
  dir.write("recent_hosts", "a\n" + longest + "\n");
  Names names = read();
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(longest, names[1]);

  dir.write("recent_hosts", "a\n" + longest + "y\n");
  EXPECT_THROW(mru.readList(), plat::Exception);
  // Past MRUEntries lines nothing is looked at.
  setMruEntries(1);
  EXPECT_EQ(Names({"a"}), read());
}

TEST_F(RecentHosts, AddingPutsTheNameFirstOnce) {
  dir.write("recent_hosts", "alpha\nBeta\ngamma\n");
  // Names are compared without regard to case: "beta" replaces "Beta", moves to the front and
  // keeps the new spelling.
  mru.addName("beta");
  EXPECT_EQ("beta\nalpha\ngamma\n", file());

  setMruEntries(2);
  dir.write("recent_hosts", "a\nb\n");
  // The new name is written in front of the names read, so a limit of 2 leaves three lines in the
  // file. Reading applies the limit again and returns two.
  mru.addName("c");
  EXPECT_EQ("c\na\nb\n", file());
  EXPECT_EQ(Names({"c", "a"}), read());

  setMruEntries(0);
  // With a limit of 0 no old names are read back, so adding "e" writes a file without "d".
  mru.addName("d");
  mru.addName("e");
  EXPECT_EQ("e\n", file());
}

TEST_F(RecentHosts, RemovingByPositionOrName) {
  dir.write("recent_hosts", "a\nB\nc\n");
  // A position past the end leaves the file as it is.
  mru.removeAt(5);
  EXPECT_EQ("a\nB\nc\n", file());
  mru.removeAt(0);
  EXPECT_EQ("B\nc\n", file());
  mru.removeName("b");
  EXPECT_EQ("c\n", file());
}

TEST_F(RecentHosts, FailedWriteKeepsTheOldList) {
  dir.write("recent_hosts", "a\n");
  // A directory where the temporary file must go cannot be replaced.
  ASSERT_EQ(0, mkdir(dir.at("recent_hosts.tmp").c_str(), 0700));
  // The entry keeps the directory from being empty, so a plain rmdir or a rename over it fails
  // too.
  dir.write("recent_hosts.tmp/keep", "");
  EXPECT_THROW(mru.addName("b"), plat::Exception);
  EXPECT_EQ("a\n", file());

  // In a directory that does not exist adding throws, while reading merely finds no file.
  os::userConfigDir = plat::String(dir.at("missing").c_str());
  EXPECT_THROW(mru.addName("b"), plat::Exception);
  EXPECT_EQ(Names(), read());
}

namespace {

  struct MruFeature : vwr::CFeature {
    explicit MruFeature(vwr::CFeatureMgr* mgr) : vwr::CFeature("Mru", mgr) {}
    void createModule(vwr::CSession* session) override {
      addModule(new cmisc::CModuleMru(session), true);
    }
  };

  // A session with the TCP connector and the recent hosts, connecting to
  // loopback ports.
  struct RecordingSession : public cmisc::test::FeatureSession {
    // The connector's feature is made first, which puts the recent-hosts module at index 1 of the
    // session's modules, where the test below fetches it.
    RecordingSession() {
      new cmisc::CFeatureTcpConnect(&mgr);
      new MruFeature(&mgr);
      featuresMade();
    }
    void run(const std::string& name) {
      newSession().options.host = plat::String(name.c_str());
      session->start(nullptr, false);
      ASSERT_TRUE(waitUntil([&] { return owner.closed; }));
    }
  };

  struct LoopbackPort {
    // Port 0 lets the system pick a free port, and the second IpInfo reads it back from the bound
    // socket; fd is therefore declared before port. Without listen() the port stays taken but
    // refuses connections.
    explicit LoopbackPort(bool listening)
      : fd(io::IpInfo::parseNumeric("127.0.0.1", 0).bindSocket(SOCK_STREAM)),
        port(io::IpInfo(fd, true).port()) {
      if (listening) listen(fd, 1);
    }
    ~LoopbackPort() { close(fd); }
    std::string name() const { return "127.0.0.1::" + std::to_string(port); }
    int fd;
    int port;
  };

}

TEST_F(RecordingSession, OnlyConnectedSocketsAreRecorded) {
  LoopbackPort refusing(false);
  run(refusing.name());
  EXPECT_EQ("<missing>", recentHosts());

  // The socket connects and the protocol then fails: still recorded.
  LoopbackPort silent(true);
  // accept() blocks, and this thread is busy waiting in run(), so the server side needs a thread
  // of its own.
  std::thread closer([&] {
    int s = accept(silent.fd, nullptr, nullptr);
    if (s >= 0) close(s);
  });
  run(silent.name());
  closer.join();
  EXPECT_EQ(silent.name() + "\n", recentHosts());

  auto* mru = static_cast<cmisc::CModuleMru*>(session->modules.at(1));
  session->incoming = true;
  session->options.host = plat::String("elsewhere");
  // Called directly on a session marked incoming, this leaves the file alone: "elsewhere" is not
  // added.
  mru->connectionStarting();
  EXPECT_EQ(silent.name() + "\n", recentHosts());
}
