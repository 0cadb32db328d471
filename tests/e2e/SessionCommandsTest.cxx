// The session's toolbar and F8 commands, driven through the test channel
// by their text keys, and the modules that act on the protocol itself.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/RunningSession.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/FakeWindowManager.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScratchDir.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <memory>
#include <string>

using e2e::count;
using e2e::display;

namespace {

  struct Running {
    Running(std::vector<std::string> serverOptions, std::vector<std::string> options)
      : server(serverOptions), viewer(display(), withServer(options), true) {
      e2e::pollUntil([&] {
        client = e2e::channelTo(viewer.process);
        return client->connected();
      });
    }
    std::vector<std::string> withServer(std::vector<std::string> options) const {
      // Close alerts stay on; the security notices and reconnection are off.
      options.insert(options.begin(), {"_EnableTest=1", "WarnUnencrypted=0",
                                       "SecurityNotificationTimeout=0", "AutoReconnect=0"});
      options.push_back(server.address());
      return options;
    }
    bool recorded(const std::string& part, size_t times = 1) {
      return e2e::pollUntil([&] { return count(server.record(), part) >= times; });
    }
    bool dialogShown(const std::string& name) {
      return e2e::pollUntil(
        [&] { return client->command("dialogs").find(" " + name + "\n") != std::string::npos; });
    }
    e2e::ServerProcess server;
    e2e::Viewer viewer;
    std::unique_ptr<zortest::MuiClient> client;
  };

}

TEST(SessionCommands, KeysRefreshAndCloseByTheirTextKeys) {
  Running run({"--security", "1"}, {});
  ASSERT_TRUE(run.client->connected());
  ASSERT_TRUE(run.recorded("incremental=0"));

  EXPECT_EQ("1\n", run.client->command("menu cmisc_sendcad_tb"));
  EXPECT_TRUE(run.recorded("KeyEvent down=0 key=0xffe3"));
  std::string record = run.server.record();
  size_t first = record.find("KeyEvent down=1 key=0xffe3");
  const char* order[] = {"KeyEvent down=1 key=0xffe9", "KeyEvent down=1 key=0xffff",
                         "KeyEvent down=0 key=0xffff", "KeyEvent down=0 key=0xffe9",
                         "KeyEvent down=0 key=0xffe3"};
  for (const char* next : order) {
    size_t at = record.find(next, first);
    EXPECT_NE(std::string::npos, at) << next << "\n" << record;
    first = at;
  }

  ASSERT_TRUE(e2e::caughtUp(*run.client, run.server));
  size_t full = count(run.server.record(), "incremental=0");
  EXPECT_EQ("1\n", run.client->command("menu cmisc_refresh_f8menu"));
  EXPECT_TRUE(run.recorded("incremental=0", full + 1));

  // The toolbar's close asks first; No keeps the session.
  EXPECT_EQ("1\n", run.client->command("menu cmisc_closeconn_tb"));
  ASSERT_TRUE(run.dialogShown("messagebox"));
  std::string text = run.client->command("state messagebox.main.frame.split.info.msg");
  EXPECT_NE(std::string::npos, text.find("Are you sure you want to disconnect?")) << text;
  EXPECT_EQ("1\n", run.client->command("click messagebox.main.buttons.no"));
  EXPECT_TRUE(e2e::pollUntil([&] {
    return run.client->command("dialogs").find(" messagebox\n") == std::string::npos;
  }));
  // The F8 menu's closes at once.
  EXPECT_EQ("1\n", run.client->command("menu cmisc_closeconn_f8menu"));
  EXPECT_EQ(0, run.viewer.process.finish());
}

// A refresh asked for while a framed format change waits for its sync's
// reply (here 2 s late) waits with it: the change's own full request
// follows the reply. Sent at once, it was answered in the old format after
// the reply and ended the session.
TEST(SessionCommands, RefreshDuringAFormatChangeWaitsForIt) {
  Running run({"--version", "4.1", "--late-replies", "2000", "--image", "pattern", "--encoding", "client",
               "--fill-solid"},
              {});
  ASSERT_TRUE(run.client->connected());
  // Probes show the loopback line fast: full colour is then the handshake.
  ASSERT_TRUE(run.recorded("formatChange=1"));
  EXPECT_EQ("1\n", run.client->command("menu cmisc_refresh_f8menu"));
  ASSERT_EQ(0u, count(run.server.record(), "SetPixelFormat bpp=32")) << "the reply came first";
  ASSERT_TRUE(run.recorded("SetPixelFormat bpp=32"));
  std::string record = run.server.record();
  size_t sync = record.find("Sync id=0xf023a7c4 reply=0\n");
  ASSERT_NE(std::string::npos, sync) << record;
  EXPECT_EQ(record.find('\n', sync) + 1, record.find("SetPixelFormat bpp=32")) << record;
  // The full-colour picture came and was taken, and what was in flight
  // with it: the session goes on.
  EXPECT_TRUE(e2e::pollUntil([&] {
    std::string now = run.server.record();
    return now.find("incremental=1", now.find("SetPixelFormat bpp=32")) != std::string::npos;
  })) << run.server.record();
  EXPECT_TRUE(e2e::goesOn(*run.client, run.server));
  EXPECT_EQ("1\n", run.client->command("menu cmisc_closeconn_f8menu"));
  EXPECT_EQ(0, run.viewer.process.finish());
}

// Before 4.0, on a still screen (the server holds the incremental request
// until something changes), a refresh from the menu goes out at once: left
// for the request after the next update, it would never be sent. Its
// answer does not bring the session's request again: the server may still
// answer the one it holds, so a second refresh waits for an update, input
// or 3 s. The server's answers come late, so that a refresh asked for as
// soon as the server has seen the request would meet the picture still on
// its way.
TEST(SessionCommands, ARefreshBefore40GoesOutOnAStillScreen) {
  const std::string whole = "incremental=0 x=0 y=0 w=640 h=480 ";
  for (const char* version : {"3.3", "3.8"}) {
    SCOPED_TRACE(version);
    Running run({"--version", version, "--latency", "300"}, {"AutoSelect=0", "FullColor=1"});
    ASSERT_TRUE(run.client->connected());
    ASSERT_TRUE(run.recorded("incremental=1"));
    for (size_t n = 2; n <= 3; n++) {
      // Asked for while the last whole picture is still on its way, a
      // refresh is that picture.
      ASSERT_TRUE(e2e::caughtUp(*run.client, run.server));
      EXPECT_EQ("1\n", run.client->command("menu cmisc_refresh_f8menu"));
      ASSERT_TRUE(run.recorded(whole, n)) << run.server.record();
    }
    // The last answer is followed by one request of the session's.
    EXPECT_TRUE(run.recorded("incremental=1", 2)) << run.server.record();
    ASSERT_TRUE(e2e::caughtUp(*run.client, run.server));
    EXPECT_EQ(2u, e2e::count(run.server.record(), "incremental=1")) << run.server.record();
    EXPECT_EQ("1\n", run.client->command("menu cmisc_closeconn_f8menu"));
    EXPECT_EQ(0, run.viewer.process.finish());
  }
}

TEST(SessionCommands, SelectDesktopGoesOutBeforeClientInit) {
  Running run({"--security", "1", "--version", "4.1", "--close-after-update"},
              {"HideCloseAlert=1", "SelectDesktop=kvm2"});
  EXPECT_EQ(0, run.viewer.process.finish());
  std::string record = run.server.record();
  size_t message = record.find("ExtensionMessage name=SelectDesktop bytes=046b766d32");
  EXPECT_NE(std::string::npos, message) << record;
  EXPECT_LT(message, record.find("ClientInit")) << record;
}

// The warning box runs its own loop, which serves only the display and
// timers: the test answers it as a user would.
TEST(SessionCommands, AnUnknownVersionIsWarnedOnceThenSpokenAs33) {
  e2e::ServerProcess server({"--security", "1", "--version", "3.5", "--close-after-update"});
  e2e::TestScreen screen(display());
  e2e::Viewer viewer(display(), {server.address()});
  // The new-connection window, titled alike, shows the attempt first.
  Window box = None;
  ASSERT_TRUE(e2e::pollUntil([&] {
    std::vector<Window> titled;
    for (Window w : screen.mappedTopLevels())
      if (screen.title(w).compare(0, 10, "Zor Viewer") == 0) titled.push_back(w);
    if (titled.size() == 2) box = titled.back();
    return box != None;
  }));
  EXPECT_EQ(std::string::npos, server.record().find("ClientInit"));
  screen.focus(box);
  screen.key(XK_Return, true);
  screen.key(XK_Return, false);
  EXPECT_EQ(0, viewer.process.finish());
  std::string record = server.record();
  EXPECT_NE(std::string::npos, record.find("Version RFB 003.003")) << record;
  EXPECT_NE(std::string::npos, record.find("ClientInit")) << record;
}

// Without a real window manager the request itself is what a user's
// window manager would act on.
TEST(SessionCommands, MinimizeAsksTheWindowManagerToIconifyTheDesktop) {
  e2e::RunningSession run({});
  Window desktop = run.shownDesktop();
  ASSERT_NE(None, desktop);
  zortest::FakeWindowManager wm(display(), {});
  ASSERT_TRUE(run.chooseFromMenu(XK_n));
  bool asked = false;
  EXPECT_TRUE(e2e::pollUntil([&] {
    for (const zortest::FakeWindowManager::Message& m : wm.collect("WM_CHANGE_STATE"))
      asked = asked || (m.window == desktop && m.data[0] == IconicState);
    return asked;
  }));
}

// The new viewer is told apart by the process id on its window; it is
// detached, so the test ends it itself.
TEST(SessionCommands, NewConnectionLeavesFullScreenAndStartsAViewerWithoutArguments) {
  e2e::RunningSession run({"FullScreen=1"});
  Window desktop = run.shownDesktop();
  ASSERT_NE(None, desktop);
  auto width = [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(run.screen.display(), desktop, &a) ? a.width : 0;
  };
  ASSERT_EQ(DisplayWidth(run.screen.display(), 0), width());
  ASSERT_TRUE(run.chooseFromMenu(XK_w));
  EXPECT_TRUE(e2e::pollUntil([&] { return width() == 640; }));
  Window other = None;
  ASSERT_TRUE(e2e::pollUntil([&] {
    for (Window w : run.screen.mappedTopLevels())
      if (w != desktop && run.screen.title(w) == "Zor Viewer") other = w;
    return other != None;
  }));
  std::vector<unsigned long> pid = run.screen.cardinals(other, "_NET_WM_PID");
  ASSERT_EQ(1u, pid.size());
  ASSERT_NE(static_cast<unsigned long>(run.viewer.process.pid), pid[0]);
  std::string words = zortest::ScratchDir::read("/proc/" + std::to_string(pid[0]) + "/cmdline");
  kill(static_cast<pid_t>(pid[0]), SIGTERM);
  EXPECT_EQ(1u, count(words, std::string(1, '\0'))) << words;
  EXPECT_NE(std::string::npos, words.find("zorviewer")) << words;
}
