#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Xvfb.h"

#include <string>

namespace {

  // The scripted server as its own program, recording what the viewer
  // sends.
  struct Server {
    explicit Server(const std::vector<std::string>& options)
      : process(e2e::buildPath("tests/support/zor-scripted-server"), withRecord(options)),
        port(process.waitForLine("PORT ")) {}
    std::vector<std::string> withRecord(std::vector<std::string> options) {
      options.push_back("--record");
      options.push_back(dir.at("record"));
      return options;
    }
    std::string record() const { return zortest::ScratchDir::read(dir.at("record")); }
    std::string name() const { return "127.0.0.1::" + port; }

    zortest::ScratchDir dir{"zorE2eServer"};
    e2e::Process process;
    std::string port;
  };

  const std::string& display() {
    static zortest::Xvfb xvfb;
    return xvfb.display();
  }

}

TEST(Viewer, EndsWithStatusZeroWhenItsOnlySessionHasEnded) {
  Server server({"--image", "pattern", "--close-after-update"});
  ASSERT_FALSE(server.port.empty());
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", server.name()});
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_NE(std::string::npos, log.find("Beginning RFB connection to " + server.name())) << log;
  EXPECT_NE(std::string::npos, server.record().find("Version RFB 003.008")) << server.record();
}

// Until a session of the program completes its initialisation every host
// on the command line is tried, one after another or all at once.
TEST(Viewer, HostsAreTriedInTurnOrInParallel) {
  for (bool parallel : {false, true}) {
    Server refusing({"--security", ""});
    Server second({"--image", "pattern", "--close-after-update"});
    std::vector<std::string> args = {"Log=*:stderr:30", refusing.name(), second.name()};
    if (parallel) args.insert(args.begin(), "-ConnectInParallel");
    e2e::Viewer viewer(display(), args);
    std::string log;
    EXPECT_EQ(0, viewer.process.finish(&log)) << log;
    EXPECT_NE(std::string::npos, refusing.record().find("Version")) << parallel;
    EXPECT_NE(std::string::npos, second.record().find("Version")) << parallel;
    size_t first = log.find("Beginning RFB connection to " + refusing.name());
    size_t next = log.find("Connecting to " + second.name());
    ASSERT_NE(std::string::npos, first) << log;
    ASSERT_NE(std::string::npos, next) << log;
    // In turn the second is only asked for after the first has failed.
    if (!parallel) EXPECT_LT(first, next);
    else EXPECT_GT(first, next);
  }
}
