// The test-automation channel of the running program: a private socket
// named after the process, there only with _EnableTest, gone at exit.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScratchDir.h"

#include <unistd.h>

#include <string>

using e2e::display;
using zortest::MuiClient;
using zortest::ScratchDir;

namespace {

  // A viewer with a session open, so that it runs until the server hangs up.
  struct Running {
    explicit Running(const std::vector<std::string>& options)
      : server({"--image", "pattern", "--name", "Channel"}), screen(display()),
        viewer(display(), withServer(options)),
        socket(e2e::channelPath(viewer.process.pid)) {}
    std::vector<std::string> withServer(std::vector<std::string> options) const {
      options.push_back("AutoReconnect=0");
      options.push_back(server.address());
      return options;
    }
    // The desktop window, once the session shows it.
    Window desktop() {
      Window w = None;
      e2e::pollUntil([&] {
        std::vector<Window> tops = screen.mappedTopLevels();
        // Not the new-connection window that shows the attempt first.
        if (tops.size() == 1 && screen.title(tops[0]) != "Zor Viewer") w = tops[0];
        return w != None;
      });
      return w;
    }
    int end() {
      server.hangUp();
      return viewer.process.finish();
    }
    e2e::ServerProcess server;
    e2e::TestScreen screen;
    e2e::Viewer viewer;
    std::string socket;
  };

}

TEST(TestChannel, AnswersOnAPrivateSocketThatGoesAtExit) {
  Running run({"_EnableTest=1"});
  Window desktop = run.desktop();
  ASSERT_NE(None, desktop);
  // Every top-level window carries the program's icon, 16 and 48 pixels.
  std::vector<unsigned long> icon = run.screen.cardinals(desktop, "_NET_WM_ICON");
  ASSERT_EQ(2564u, icon.size());
  EXPECT_EQ(16u, icon[0]);
  EXPECT_EQ(48u, icon[258]);

  ASSERT_TRUE(e2e::pollUntil([&] { return access(run.socket.c_str(), F_OK) == 0; }));
  EXPECT_EQ(0600, ScratchDir::modeOf(run.socket));
  EXPECT_EQ(0700, ScratchDir::modeOf(run.socket.substr(0, run.socket.rfind('/'))));
  std::unique_ptr<MuiClient> client = e2e::channelTo(run.viewer.process);
  ASSERT_TRUE(client->connected());
  // The new-connection window that showed the attempt stays, hidden.
  EXPECT_EQ("0 NewConnDlg\n1 NewConnDlg_lyt1_server_popup\n", client->command("dialogs"));
  EXPECT_EQ(0u, client->command("state 0").find("shown 0\n"));
  EXPECT_EQ("0\n", client->command("menu About"));
  // Another user's connection is closed unanswered.
  MuiClient other(run.socket);
  if (geteuid() != e2e::viewerUid()) {
    EXPECT_EQ("<closed>", other.command("dialogs"));
  }
  EXPECT_EQ(0, run.end());
  EXPECT_NE(0, access(run.socket.c_str(), F_OK));
}

TEST(TestChannel, NoSocketWithoutEnableTest) {
  Running run({});
  ASSERT_NE(None, run.desktop());
  EXPECT_NE(0, access(run.socket.c_str(), F_OK));
  EXPECT_EQ(0, run.end());
}

// A test that acts once the server has recorded a request may meet the
// viewer before it has read the answer, here 300 ms late: the session
// query holds it until the viewer has taken what the server sent, on every
// version, its bytes counted alike on both sides. What the server's script
// sends once it has seen the request counts too: a picture it cuts short
// by hanging up ends the session, which then does not pass for one going
// on.
TEST(TestChannel, TheSessionQueryHoldsATestUntilTheViewerHasTakenTheAnswers) {
  struct Case {
    const char* version;
    bool cut;
  } cases[] = {{"3.3", false}, {"3.7", false}, {"3.8", false}, {"4.0", false},
               {"4.1", false}, {"3.3", true},  {"3.8", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.cut ? ", cut" : ""));
    std::vector<std::string> options = {"--version", c.version, "--latency", "300"};
    if (c.cut) options.insert(options.end(), {"--cut-rect", "1000"});
    e2e::ServerProcess server(options);
    e2e::Viewer viewer(display(), {"_EnableTest=1", "AutoSelect=0", "FullColor=1", server.address()});
    std::unique_ptr<MuiClient> client = e2e::channelTo(viewer.process);
    ASSERT_TRUE(client->connected());
    ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find("incremental=0") != std::string::npos; }));
    if (c.cut) {
      client->onClosed = nullptr;
      EXPECT_FALSE(e2e::goesOn(*client, server));
      viewer.process.finish();
    } else {
      EXPECT_TRUE(e2e::goesOn(*client, server));
      server.hangUp();
      EXPECT_EQ(0, viewer.process.finish());
    }
  }
}
