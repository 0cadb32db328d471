#include <gtest/gtest.h>

#include "tests/e2e/Process.h"

#include <string>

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
