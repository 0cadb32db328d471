#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Xvfb.h"

#include <csignal>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using Server = e2e::ServerProcess;
using e2e::display;

// The servers of these tests close on purpose: AutoReconnect=0 keeps the
// viewer from connecting again.
TEST(Viewer, EndsWithStatusZeroWhenItsOnlySessionHasEnded) {
  Server server({"--image", "pattern", "--close-after-update"});
  ASSERT_FALSE(server.port.empty());
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", "AutoReconnect=0", server.address()});
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_NE(std::string::npos, log.find("Beginning RFB connection to " + server.address())) << log;
  EXPECT_NE(std::string::npos, server.record().find("Version RFB 003.008")) << server.record();
}

// Until a session of the program completes its initialisation every host
// on the command line is tried, one after another or all at once.
TEST(Viewer, HostsAreTriedInTurnOrInParallel) {
  for (bool parallel : {false, true}) {
    Server refusing({"--security", ""});
    Server second({"--image", "pattern", "--close-after-update"});
    std::vector<std::string> args = {"Log=*:stderr:30", "AutoReconnect=0", refusing.address(),
                                     second.address()};
    if (parallel) args.insert(args.begin(), "-ConnectInParallel");
    e2e::Viewer viewer(display(), args);
    std::string log;
    EXPECT_EQ(0, viewer.process.finish(&log)) << log;
    EXPECT_NE(std::string::npos, refusing.record().find("Version")) << parallel;
    EXPECT_NE(std::string::npos, second.record().find("Version")) << parallel;
    size_t first = log.find("Beginning RFB connection to " + refusing.address());
    size_t next = log.find("Connecting to " + second.address());
    ASSERT_NE(std::string::npos, first) << log;
    ASSERT_NE(std::string::npos, next) << log;
    // In turn the second is only asked for after the first has failed.
    if (!parallel) EXPECT_LT(first, next);
    else EXPECT_GT(first, next);
  }
}

// Places saved in the preferences (the log's, the identity store's, the
// client key's) that name a variable which is not set do not keep the
// program from starting: the problem is logged once, in the log file at
// the built-in place.
TEST(Viewer, AStoredPlaceThatCannotBeExpandedIsLoggedAndTheDefaultUsed) {
  struct Case {
    const char* stored;
    const char* logged;
  };
  const Case cases[] = {
    {"LogDir=$NOSUCHVAR/x\n", "LogDir \"$NOSUCHVAR/x\" not used: unknown environment variable: NOSUCHVAR"},
    {"LogFile=${NOSUCHVAR}.log\n", "LogFile \"${NOSUCHVAR}.log\" not used: unknown environment variable: NOSUCHVAR"},
    {"Identities=$NOSUCHVAR/ids\n", "Identities \"$NOSUCHVAR/ids\" not used: unknown environment variable: NOSUCHVAR"},
    {"RsaPrivateKeyFile=$NOSUCHVAR/key\n",
     "RsaPrivateKeyFile \"$NOSUCHVAR/key\" not used: unknown environment variable: NOSUCHVAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    zortest::ScratchDir home("zorE2eHome");
    ASSERT_EQ(0, mkdir(home.at(".zor").c_str(), 0700));
    ASSERT_EQ(0, mkdir(home.at(".zor/config.d").c_str(), 0700));
    home.write(".zor/config.d/zorviewer", c.stored, 0600);
    e2e::Viewer viewer(display(), {"_EnableTest=1", "Log=*:file:30"}, home);
    std::unique_ptr<zortest::MuiClient> channel;
    ASSERT_TRUE(e2e::pollUntil([&] {
      channel = e2e::channelTo(viewer.process);
      return channel->connected() && e2e::stateValue(*channel, "NewConnDlg", "shown") == "1";
    })) << viewer.process.output();
    std::string log = zortest::ScratchDir::read(home.at(".zor/zorviewer.log"));
    EXPECT_EQ(1u, e2e::count(log, c.logged)) << log;
  }
}

// The display dying ends the program as a signal does: status 1, its
// sockets gone from the runtime folder, an unfinished download's part file
// and the folders made for it removed.
TEST(Viewer, ADisplayThatDiesEndsItAsASignalWould) {
  zortest::ScratchDir source("zorE2eShare");
  mkdir(source.at("tree").c_str(), 0755);
  mkdir(source.at("tree/sub").c_str(), 0755);
  source.write("tree/sub/data.bin", std::string(100000, 'd'));
  const std::string runtime = "/tmp/.zor-" + std::to_string(e2e::viewerUid());
  for (bool killDisplay : {false, true}) {
    SCOPED_TRACE(killDisplay ? "display killed" : "SIGTERM");
    zortest::Xvfb xvfb;
    zortest::ScratchDir fetch("zorE2eFetch");
    e2e::giveToNobody(fetch.path());
    // Each file stops after its first 1000 bytes: the download stays running.
    Server server({"--version", "4.1", "--extensions", "FileTransfer", "--share-folder", source.at("tree"),
                   "--share-stall", "1000"});
    e2e::Viewer viewer(xvfb.display(), {"_EnableTest=1", "Log=*:stderr:30", "FetchDir=" + fetch.path(),
                                        server.address()});
    const std::string pid = std::to_string(viewer.process.pid);
    auto ownSockets = [&] {
      std::vector<std::string> names;
      for (const std::string& name : zortest::ScratchDir::namesIn(runtime))
        if (name.find("." + pid) != std::string::npos) names.push_back(name);
      return names;
    };
    ASSERT_TRUE(e2e::pollUntil([&] {
      return zortest::ScratchDir::modeOf(fetch.at("tree/sub/data.bin.part")) >= 0 && ownSockets().size() == 2;
    })) << viewer.process.outputOnce();
    ASSERT_EQ(0, kill(killDisplay ? xvfb.pid() : viewer.process.pid, killDisplay ? SIGKILL : SIGTERM));
    std::string log;
    EXPECT_EQ(1, viewer.process.finish(&log)) << log;
    EXPECT_EQ(killDisplay ? 1u : 0u, e2e::count(log, "Lost the connection to the X display")) << log;
    EXPECT_EQ(std::vector<std::string>{}, ownSockets());
    EXPECT_EQ(std::vector<std::string>{}, fetch.names());
  }
}
