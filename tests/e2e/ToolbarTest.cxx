// The toolbar of the running program as a user meets it: it hangs from the
// top of the session window, flashes on the first connection, slides out
// to a 4-pixel strip, comes back under the pointer and its buttons act.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Png.h"
#include "tests/support/RealWindowManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using e2e::count;
using e2e::display;

namespace {

  struct Placed {
    Window window = None;
    int x = 0, y = 0, width = 0, height = 0;
  };

  const char* const desktopName = "Toolbar desktop";

  struct ToolbarSession {
    // withWindowManager: under a real one, whose frame gives the session
    // window a title bar.
    ToolbarSession(std::vector<std::string> serverOptions, std::vector<std::string> options,
                   bool withWindowManager = false)
      : server(named(serverOptions)), screen(display()),
        wm(withWindowManager ? new zortest::RealWindowManager(display()) : nullptr),
        viewer(display(), withServer(options)) {
      e2e::pollUntil([&] {
        top = screen.titledBelow(DefaultRootWindow(screen.display()), desktopName);
        return top != None;
      });
    }
    static std::vector<std::string> named(std::vector<std::string> options) {
      options.insert(options.end(), {"--name", desktopName});
      return options;
    }
    std::vector<std::string> withServer(std::vector<std::string> options) const {
      options.insert(options.begin(), "EnableToolbar=1");
      options.push_back(server.address());
      return options;
    }
    // The mapped override-redirect windows inside the session window: the
    // toolbar hanging from the top edge, the security banner from the
    // bottom one.
    std::vector<Placed> panels() {
      std::vector<Placed> out;
      Display* dpy = screen.display();
      Window root, parent, *children = nullptr;
      unsigned n = 0;
      if (top == None || !XQueryTree(dpy, top, &root, &parent, &children, &n)) return out;
      for (unsigned i = 0; i < n; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
          out.push_back({children[i], a.x, a.y, a.width, a.height});
      }
      if (children) XFree(children);
      return out;
    }
    Placed toolbar() {
      for (const Placed& p : panels())
        if (p.y <= 0) return p;
      return Placed();
    }
    bool bannerShown() {
      int height = topSize().second;
      for (const Placed& p : panels())
        if (p.y > 0 && p.y < height) return true;
      return false;
    }
    std::pair<int, int> topSize() {
      XWindowAttributes a;
      XGetWindowAttributes(screen.display(), top, &a);
      return {a.width, a.height};
    }
    bool placedAt(int y) {
      return e2e::pollUntil([&] {
        Placed p = toolbar();
        return p.window != None && p.y == y;
      });
    }
    e2e::ServerProcess server;
    e2e::TestScreen screen;
    std::unique_ptr<zortest::RealWindowManager> wm;
    e2e::Viewer viewer;
    Window top = None;
  };

}

TEST(Toolbar, FlashesOnTheFirstConnectionLeavesAStripAndItsInfoButtonOpensTheWindow) {
  ToolbarSession run({"--image", "pattern"}, {"_EnableTest=1"});
  ASSERT_NE(None, run.top);
  // In at once on the first connection.
  ASSERT_TRUE(run.placedAt(0));
  Placed shown = run.toolbar();
  zortest::savePng(run.screen.grab(shown.window), e2e::buildPath("tests/e2e/toolbar.png"));
  // Every button of the session: eight, 24-pixel icons, three grooves.
  EXPECT_GT(shown.width, 8 * 24 + 3 * 10);
  EXPECT_GE(shown.height, 24);
  EXPECT_EQ((run.topSize().first - shown.width) / 2, shown.x);

  // Then out, leaving 4 pixels at the top edge, still centred.
  ASSERT_TRUE(run.placedAt(4 - shown.height));
  EXPECT_EQ(shown.x, run.toolbar().x);
  zortest::savePng(run.screen.grab(run.top), e2e::buildPath("tests/e2e/toolbar-strip.png"));

  // The pointer on the strip brings it in.
  run.screen.moveTo(shown.window, shown.width / 2, shown.height - 2);
  ASSERT_TRUE(run.placedAt(0));

  // The last button, "Connection information", opens its window.
  run.screen.moveTo(shown.window, shown.width - 14, shown.height / 2);
  run.screen.button(1, true);
  run.screen.button(1, false);
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(run.viewer.process);
  ASSERT_TRUE(channel && channel->connected());
  EXPECT_TRUE(e2e::pollUntil([&] {
    return channel->command("state infodlg").compare(0, 8, "shown 1\n") == 0;
  })) << channel->command("dialogs");

  // Leaving it for the picture sends it out again.
  run.screen.moveTo(run.top, 20, 300);
  EXPECT_TRUE(run.placedAt(4 - shown.height));
}

TEST(Toolbar, AReconnectedSessionShowsNeitherItNorTheBanner) {
  ToolbarSession run({"--image", "pattern", "--connections", "0", "--version", "4.1"},
                     {"AutoReconnect=1", "_EnableTest=1", "SecurityNotificationTimeout=3000"});
  ASSERT_NE(None, run.top);
  // The first connection flashes the toolbar and shows the banner; both go.
  ASSERT_TRUE(run.placedAt(0));
  ASSERT_TRUE(e2e::pollUntil([&] { return run.bannerShown(); }));
  int hidden = 4 - run.toolbar().height;
  ASSERT_TRUE(run.placedAt(hidden));
  ASSERT_TRUE(e2e::pollUntil([&] { return !run.bannerShown(); }));

  run.server.hangUp();
  ASSERT_TRUE(e2e::pollUntil([&] { return count(run.server.record(), "incremental=0") >= 2; }))
      << run.server.record();
  // A round trip on the channel: the viewer is back in its loop after the
  // new connection's initialisation, so any flash would have begun.
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(run.viewer.process);
  ASSERT_TRUE(channel && channel->connected());
  channel->command("dialogs");
  Placed after = run.toolbar();
  EXPECT_NE(None, after.window);
  EXPECT_EQ(hidden, after.y);
  EXPECT_FALSE(run.bannerShown());
}

TEST(Toolbar, LeavingItUpwardsOntoTheTitleBarSlidesItOut) {
  ToolbarSession run({"--image", "pattern"}, {}, true);
  ASSERT_NE(None, run.top);
  ASSERT_TRUE(run.placedAt(0));
  Placed shown = run.toolbar();
  ASSERT_TRUE(run.placedAt(4 - shown.height));

  run.screen.moveTo(shown.window, shown.width / 2, shown.height - 2);
  ASSERT_TRUE(run.placedAt(0));
  // Its icons, once drawn.
  zortest::Image icons;
  e2e::pollUntil([&] {
    icons = run.screen.grab(shown.window);
    for (int x = 0; x < icons.width(); x++)
      if (!(icons.at(x, icons.height() / 2) == icons.at(0, icons.height() / 2))) return true;
    return false;
  });
  zortest::savePng(icons, e2e::buildPath("tests/e2e/toolbar-icons.png"));
  // Straight up, out of the session window onto its frame's title bar.
  run.screen.moveTo(run.top, shown.x + shown.width / 2, -6);
  EXPECT_TRUE(run.placedAt(4 - shown.height));
  zortest::savePng(run.screen.grab(run.top), e2e::buildPath("tests/e2e/toolbar-left-upwards.png"));
}
