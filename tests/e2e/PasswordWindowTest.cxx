#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScriptedProxy.h"

#include <X11/keysym.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using e2e::display;

namespace {

  // The top-level window whose title begins with name, once it is mapped.
  Window windowTitled(e2e::TestScreen& screen, const std::string& name) {
    Window found = None;
    e2e::pollUntil([&] {
      for (Window w : screen.mappedTopLevels())
        if (screen.title(w).compare(0, name.size(), name) == 0) found = w;
      return found != None;
    });
    return found;
  }

  // Whether the input focus is on w or a window inside it.
  bool focusedIn(e2e::TestScreen& screen, Window w) {
    Window focus = None;
    int revert;
    XGetInputFocus(screen.display(), &focus, &revert);
    while (focus != None && focus != PointerRoot) {
      if (focus == w) return true;
      Window root, parent, *children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(screen.display(), focus, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      focus = parent;
    }
    return false;
  }

  void type(e2e::TestScreen& screen, const std::string& text, unsigned long last) {
    for (char c : text) {
      screen.key(static_cast<unsigned char>(c), true);
      screen.key(static_cast<unsigned char>(c), false);
    }
    screen.key(last, true);
    screen.key(last, false);
  }

  // The dialogs the channel lists, waiting until one is named name (or,
  // with name empty, for the reply as it stands).
  std::string waitForDialog(zortest::MuiClient& client, const std::string& name) {
    std::string listed;
    e2e::pollUntil([&] {
      listed = client.command("dialogs");
      return name.empty() || listed.find(" " + name + "\n") != std::string::npos;
    });
    return listed;
  }

  // Connects to the viewer's channel, waits there for the password window
  // and, on the screen, for its window of that title, and gives that the
  // keyboard (keys typed before would go nowhere); None when one of them
  // does not come.
  Window passwordWindow(e2e::Viewer& viewer, e2e::TestScreen& screen, const std::string& title,
                        std::unique_ptr<zortest::MuiClient>& client) {
    bool connected = e2e::pollUntil([&] {
      client = e2e::channelTo(viewer.process);
      return client->connected();
    });
    if (!connected || waitForDialog(*client, "PasswdDlg").find(" PasswdDlg\n") == std::string::npos) return None;
    Window window = windowTitled(screen, title);
    bool focused = window != None && e2e::pollUntil([&] {
      screen.focus(window);
      return focusedIn(screen, window);
    });
    return focused ? window : None;
  }

  std::string commandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : all)
      if (c == '\0') c = ' ';
    return all;
  }

}

TEST(PasswordWindow, ZorAuthAsksForThePasswordInItsWindow) {
  struct Case {
    const char* typed;
    unsigned long last;
    bool initialised;
  } cases[] = {{"secret", XK_Return, true}, {"", XK_Escape, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    e2e::ServerProcess server({"--security", "2", "--password", "secret", "--close-after-update"});
    ASSERT_FALSE(server.port.empty());
    e2e::TestScreen screen(display());
    // The server hangs up after its update: only the cancelled case looks
    // for close alerts, of which it must show none.
    e2e::Viewer viewer(display(), {"Log=*:stderr:30", "_EnableTest=1", "WarnUnencrypted=0", "AutoReconnect=0",
                        server.address()},
                       !c.initialised);
    std::unique_ptr<zortest::MuiClient> client;
    ASSERT_NE(None, passwordWindow(viewer, screen, "Zor Viewer - Authentication", client));
    std::string shown = client->command("state PasswdDlg.main.server.item");
    EXPECT_NE(std::string::npos, shown.find("127.0.0.1")) << shown;
    type(screen, c.typed, c.last);
    std::string log;
    EXPECT_EQ(0, viewer.process.finish(&log));
    std::string record = server.record();
    EXPECT_EQ(c.initialised, record.find("ClientInit") != std::string::npos) << record;
    if (!c.initialised) {
      EXPECT_NE(std::string::npos, log.find("Authentication cancelled")) << log;
      EXPECT_EQ(std::string::npos, record.find("AuthResponse")) << record;
    }
    // What was typed never reaches the log.
    EXPECT_EQ(std::string::npos, log.find("secret")) << log;
  }
}

// A SOCKS proxy that wants a user name and password gets them from the
// proxy window, then passes the connection on to the server.
TEST(PasswordWindow, AProxyWantingCredentialsGetsThemFromItsWindow) {
  using zortest::ScriptedProxy;
  using zortest::bytes;
  const char* const name = "zorE2e proxied";
  e2e::ServerProcess server({"--name", name});
  ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
                        ScriptedProxy::read(12), ScriptedProxy::send(bytes({1, 0})),
                        ScriptedProxy::read(10), ScriptedProxy::send(bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0})),
                        ScriptedProxy::forward(std::stoi(server.port))}});
  e2e::TestScreen screen(display());
  e2e::Viewer viewer(display(), {"_EnableTest=1", "ProxyType=socks", "ProxyServer=" + proxy.endpoint(),
                                 server.address()});
  std::unique_ptr<zortest::MuiClient> client;
  ASSERT_NE(None, passwordWindow(viewer, screen, "Zor Viewer - Proxy Authentication", client));
  std::string shown = client->command("state PasswdDlg.main.server.item");
  EXPECT_NE(std::string::npos, shown.find(proxy.endpoint())) << shown;
  type(screen, "ann", XK_Tab);
  type(screen, "secret", XK_Return);

  Window desktop = None;
  EXPECT_TRUE(e2e::pollUntil([&] { return (desktop = screen.findDesktopWindow(name, 640, 480)) != None; }));
  EXPECT_TRUE(e2e::pollUntil([&] { return server.record().find("incremental=0") != std::string::npos; }));
  // The proxy's bytes are none of the session's.
  EXPECT_TRUE(e2e::caughtUp(*client, server));
  // The credentials went to the proxy, the rest through it to the server.
  EXPECT_EQ(0u, proxy.received(0).find(bytes({5, 2, 2, 0, 1, 3}) + "ann" + bytes({6}) + "secret" +
                                       bytes({5, 1, 0, 1, 127, 0, 0, 1})));
  server.hangUp();
  EXPECT_EQ(0, viewer.process.finish());
}

// A password inside the proxy's address, typed as it is ('@', ':' and '/'
// in it), reaches the proxy whole with the user before it and no window
// asks for one; no log line shows it at any level, and other users'
// process listings show it as dots.
TEST(PasswordWindow, APasswordInsideTheProxyAddressGoesToTheProxyAlone) {
  using zortest::ScriptedProxy;
  using zortest::bytes;
  const char* const name = "zorE2e proxied";
  const std::string password = "p@ss:w0rd/x";
  e2e::ServerProcess server({"--name", name});
  ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
                        ScriptedProxy::read(17), ScriptedProxy::send(bytes({1, 0})),
                        ScriptedProxy::read(10), ScriptedProxy::send(bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0})),
                        ScriptedProxy::forward(std::stoi(server.port))}});
  e2e::TestScreen screen(display());
  const std::string setting = "ProxyServer=socks5://ann:" + password + "@" + proxy.endpoint();
  e2e::Viewer viewer(display(), {"Log=*:file:100", setting, server.address()});
  EXPECT_TRUE(e2e::pollUntil([&] { return screen.findDesktopWindow(name, 640, 480) != None; }));
  EXPECT_EQ(0u, proxy.received(0).find(bytes({5, 2, 2, 0, 1, 3}) + "ann" + bytes({11}) + password +
                                       bytes({5, 1, 0, 1, 127, 0, 0, 1})));
  std::string line = commandLine(viewer.process.pid);
  EXPECT_NE(std::string::npos, line.find("ProxyServer=socks5://ann:" + std::string(password.size(), '.') + "@"))
      << line;
  server.hangUp();
  std::string output;
  EXPECT_EQ(0, viewer.process.finish(&output));
  std::string log = zortest::ScratchDir::read(viewer.home.at(".zor/zorviewer.log"));
  EXPECT_NE(std::string::npos, log.find("ProxyServer=socks5://ann:<hidden>@" + proxy.endpoint() + " (Preference)"))
      << log;
  for (const char* part : {"p@ss", "w0rd"}) {
    EXPECT_EQ(std::string::npos, log.find(part)) << part << "\n" << log;
    EXPECT_EQ(std::string::npos, output.find(part)) << part << "\n" << output;
  }
}

// Secrets given on the command line show as dots to other users.
TEST(PasswordWindow, SecretsOnTheCommandLineTurnToDots) {
  struct Case {
    std::vector<std::string> words;
    std::string shown;
  } cases[] = {
    {{"Ticket=0a0b0c0d0e0f101112000000", "-ProxyPassword", "0a0b0c0d"},
     std::string(31, '.') + " -ProxyPassword ........ "},
    {{"-Ticket", "0a0b0c0d0e0f101112000000", "ProxyPassword=0a0b0c0d"},
     "-Ticket " + std::string(24, '.') + " " + std::string(22, '.') + " "},
  };
  for (const Case& c : cases) {
    // With a ticket the viewer offers the ticket types alone.
    e2e::ServerProcess server({"--security", "9", "--ticket", "0a0b0c0d0e0f101112000000"});
    std::vector<std::string> args = c.words;
    args.push_back(server.address());
    e2e::Viewer viewer(display(), args);
    // The words are dotted once the options have taken them.
    std::string line;
    EXPECT_TRUE(e2e::pollUntil([&] {
      line = commandLine(viewer.process.pid);
      return line.find(c.shown + server.address()) != std::string::npos;
    })) << line;
    EXPECT_EQ(std::string::npos, line.find("0a0b0c")) << line;
    // A hang-up before the viewer connected would leave it running.
    EXPECT_TRUE(e2e::pollUntil([&] {
      return server.record().find("SecurityChoice type=9") != std::string::npos;
    }));
    server.hangUp();
    viewer.process.finish();
  }
}
