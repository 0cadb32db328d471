// A connection that fails is explained in a box unless HideCloseAlert is
// set; the program ends once the box is answered.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/MuiClient.h"
#include "tests/support/Png.h"
#include "tests/support/ScriptedProxy.h"
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using e2e::display;

namespace {

  // A loopback port bound and never listening, so that connections to it
  // are refused and no other program takes it while the test runs.
  struct RefusingPort {
    RefusingPort() : fd(socket(AF_INET, SOCK_STREAM, 0)) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(a);
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
      port = ntohs(a.sin_port);
    }
    ~RefusingPort() { close(fd); }
    std::string address() const { return "127.0.0.1::" + std::to_string(port); }
    int fd;
    int port = 0;
  };

  // The channel of the viewer once its message box shows; null when none
  // came.
  std::unique_ptr<zortest::MuiClient> boxShown(e2e::Viewer& viewer) {
    std::unique_ptr<zortest::MuiClient> client;
    bool shown = e2e::pollUntil([&] {
      client = e2e::channelTo(viewer.process);
      return client->connected() && client->command("dialogs").find(" messagebox\n") != std::string::npos;
    });
    if (!shown) client.reset();
    return client;
  }

}

// The icon tells a failed attempt (an error) from the end of a session
// that had begun (information).
TEST(CloseAlert, AnEndedConnectionIsExplainedUntilOk) {
  RefusingPort port;
  e2e::ServerProcess server({"--version", "4.1", "--close-message", "Closed by the administrator"});
  // A 3.x server's hang-up inside a message is no orderly end.
  e2e::ServerProcess cutting({"--version", "3.8", "--cut-rect", "100000"});
  struct Case {
    std::string address;
    const char* text;
    const char* icon;
  } cases[] = {
    {port.address(), "refused", "statusError"},
    {server.address(), "Closed by the administrator", "statusInfo"},
    {cutting.address(), "The connection closed unexpectedly.", "statusInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    e2e::Viewer viewer(display(), {"_EnableTest=1", "WarnUnencrypted=0", "SecurityNotificationTimeout=0",
                                   "AutoReconnect=0", c.address},
                       true);
    std::unique_ptr<zortest::MuiClient> client = boxShown(viewer);
    ASSERT_TRUE(client);
    std::string text = client->command("state messagebox.main.frame.split.info.msg");
    EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    std::string icon = client->command("state messagebox.main.frame.split.icon");
    EXPECT_NE(std::string::npos, icon.find(c.icon)) << icon;
    EXPECT_EQ("1\n", client->command("click messagebox.main.buttons.ok"));
    EXPECT_EQ(0, viewer.process.finish());
  }
}

// A server name longer than a SOCKS5 request carries, which cut short
// would be another host's: the box says so, and nothing went to the proxy.
TEST(CloseAlert, ANameASocksProxyCannotCarryIsExplained) {
  zortest::ScriptedProxy proxy({{zortest::ScriptedProxy::readToEnd()}});
  const std::string name = std::string(300, 'n') + ".example";
  e2e::Viewer viewer(display(), {"_EnableTest=1", "WarnUnencrypted=0", "SecurityNotificationTimeout=0",
                                 "AutoReconnect=0", "ProxyServer=socks5://" + proxy.endpoint(), name + "::1"},
                     true);
  std::unique_ptr<zortest::MuiClient> client = boxShown(viewer);
  ASSERT_TRUE(client);
  std::string text = client->command("state messagebox.main.frame.split.info.msg");
  EXPECT_NE(std::string::npos,
            text.find("Unable to connect via " + proxy.endpoint() +
                      ": Invalid endpoint: host name longer than the 255 bytes a SOCKS5 proxy takes"))
      << text;
  int width = e2e::statePair(*client, "messagebox", "size").first;
  e2e::TestScreen screen(display());
  for (Window w : screen.mappedTopLevels())
    if (screen.title(w) == "Zor Viewer" && screen.grab(w).width() == width)
      zortest::savePng(screen.grab(w), e2e::buildPath("tests/e2e/close-alert-proxy-name.png"));
  EXPECT_EQ("1\n", client->command("click messagebox.main.buttons.ok"));
  EXPECT_EQ(0, viewer.process.finish());
  ASSERT_TRUE(proxy.waitScripts(1));
  EXPECT_EQ("", proxy.received(0));
}

TEST(CloseAlert, HideCloseAlertEndsWithoutABox) {
  RefusingPort port;
  e2e::Viewer viewer(display(), {"HideCloseAlert=1", "Log=*:stderr:30", port.address()}, true);
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_EQ(std::string::npos, log.find("messagebox")) << log;
}

// The box has Ok alone, so Escape answers it as Ok: the program ends.
TEST(CloseAlert, EscapeAnswersAnAuthenticationFailureAsOk) {
  e2e::ServerProcess server({"--auth-result", "1", "--failure-reason", "Authentication failure"});
  e2e::Viewer viewer(display(), {"_EnableTest=1", "WarnUnencrypted=0", "SecurityNotificationTimeout=0",
                                 "AutoReconnect=0", server.address()},
                     true);
  std::unique_ptr<zortest::MuiClient> client = boxShown(viewer);
  ASSERT_TRUE(client);
  std::string text = client->command("state messagebox.main.frame.split.info.msg");
  EXPECT_NE(std::string::npos, text.find("Authentication failure")) << text;
  // The box's window: the program's window of the box's width.
  int width = e2e::statePair(*client, "messagebox", "size").first;
  e2e::TestScreen screen(display());
  Window box = None;
  ASSERT_TRUE(e2e::pollUntil([&] {
    for (Window w : screen.mappedTopLevels())
      if (screen.title(w) == "Zor Viewer" && screen.grab(w).width() == width) box = w;
    return box != None;
  }));
  client->onClosed = nullptr;
  screen.focus(box);
  screen.key(XK_Escape, true);
  screen.key(XK_Escape, false);
  ASSERT_TRUE(e2e::pollUntil([&] {
    std::vector<Window> now = screen.mappedTopLevels();
    return std::find(now.begin(), now.end(), box) == now.end();
  }));
  EXPECT_EQ(0, viewer.process.finish());
}

// A 3.x server that hangs up after a whole update has ended its session,
// even when the viewer, switching to full colour after that first update,
// writes to it after the hang-up (a write that then finds it gone): no
// box, no new attempt, status 0.
TEST(CloseAlert, A3xServerThatHangsUpWhileTheViewerWritesEndsTheSessionQuietly) {
  for (int run = 0; run < 3; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    e2e::ServerProcess server({"--version", "3.8", "--close-after-update"});
    e2e::Viewer viewer(display(), {"WarnUnencrypted=0", "SecurityNotificationTimeout=0", "AutoReconnect=1",
                                   "Log=*:stderr:100", server.address()},
                       true);
    std::string log;
    std::optional<int> status = viewer.process.finishWithin(20000, &log);
    ASSERT_TRUE(status) << "still running (a box or a new attempt?); its output:\n" << log;
    EXPECT_EQ(0, *status) << log;
    EXPECT_EQ(1u, e2e::count(log, "close: [EndOfStream] The connection closed unexpectedly.")) << log;
    EXPECT_EQ(0u, e2e::count(log, "Attempting reconnect")) << log;
  }
}

// A 3.x server that resets the connection right after a whole update, with
// no end of stream before the reset, has not ended its session, whatever
// the viewer wrote or read after that update: the viewer says the
// connection was closed remotely and connects again, at each version.
TEST(CloseAlert, A3xServerThatResetsAfterAWholeUpdateIsConnectedAgain) {
  for (const char* version : {"3.3", "3.7", "3.8"}) {
    SCOPED_TRACE(version);
    e2e::ServerProcess server({"--version", version, "--reset-after-update", "--connections", "2"});
    e2e::Viewer viewer(display(), {"WarnUnencrypted=0", "SecurityNotificationTimeout=0", "AutoReconnect=1",
                                   "Log=*:stderr:30", server.address()},
                       true);
    EXPECT_NE("", viewer.process.waitForLineWith("close: [System] The connection was closed remotely"));
    EXPECT_TRUE(e2e::pollUntil([&] { return e2e::count(server.record(), "Version RFB") == 2; }))
      << server.record() << viewer.process.outputOnce();
  }
}

// The scripted server's cut rectangle is in the plain form: a framed
// version refuses it rather than sending garbage.
TEST(CloseAlert, TheScriptedServerCutsRectanglesOnPlainVersionsOnly) {
  e2e::Process refused(e2e::buildPath("tests/support/zor-scripted-server"),
                       {"--version", "4.1", "--cut-rect", "10"});
  std::string said;
  EXPECT_EQ(2, refused.finish(&said));
  EXPECT_NE(std::string::npos, said.find("--cut-rect needs a plain version (3.x)")) << said;
}
