// The options dialog of the running program, opened from the F8 menu and
// from the new-connection window, read and worked through the test channel.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/RunningSession.h"
#include "tests/support/Png.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using e2e::count;

TEST(OptionsDialog, ViewOnlyFromTheF8MenuStopsTheKeysAndIsSaved) {
  e2e::RunningSession run({});
  ASSERT_NE(None, run.shownDesktop());
  const std::string q = "KeyEvent down=1 key=0x71";
  run.tap(XK_q);
  ASSERT_TRUE(run.recorded(q));

  ASSERT_TRUE(run.chooseFromMenu(XK_o));
  ASSERT_TRUE(run.dialogShown("options"));
  std::string viewOnly = run.find("options", "viewonly");
  EXPECT_EQ(0u, run.channel().command("state " + viewOnly).find("shown 1")) << viewOnly;
  EXPECT_EQ("1\n", run.channel().command("click " + viewOnly + " 1"));
  // "Use these settings for all new connections" is on by default.
  EXPECT_NE(std::string::npos, run.channel().command("state options.main.save").find("\nvalue 1\n"));
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
  ASSERT_TRUE(run.dialogShown("options", true));

  ASSERT_TRUE(run.settle());
  run.tap(XK_q);
  // A refresh from the menu comes after the key in the viewer's queue: once
  // it reaches the server the key would have too.
  size_t full = count(run.server.record(), "incremental=0");
  ASSERT_TRUE(run.chooseFromMenu(XK_h));
  ASSERT_TRUE(run.recorded("incremental=0", full + 1));
  std::string record = run.server.record();
  EXPECT_EQ(1u, count(record, q)) << record;

  std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  for (const char* name :
       {"SendKeyEvents", "SendPointerEvents", "ServerCutText", "ClientCutText", "ShareFiles", "EnableChat"})
    EXPECT_NE(std::string::npos, preferences.find(std::string(name) + "=0")) << name << "\n" << preferences;
}

// Before a connection the dialog has its connection page; the box that
// refuses a proxy runs modally, so the channel answers the Ok only once a
// user has closed the box.
TEST(OptionsDialog, AnInvalidProxyIsRefusedInABoxBeforeConnecting) {
  e2e::RunningSession run({}, {}, false);
  ASSERT_TRUE(run.dialogShown("NewConnDlg"));
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("NewConnDlg", "options")));
  ASSERT_TRUE(run.dialogShown("options"));
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
  EXPECT_EQ("1\n", run.channel().command("select options.main.hsplit.pager 2"));
  std::string manual = run.find("options", "manual");
  EXPECT_EQ("1\n", run.channel().command("click " + manual + " 1"));
  std::string server = run.channel().command("state " + run.find("options", "server"));
  EXPECT_NE(std::string::npos, server.find("proxyserver:port")) << server;

  std::vector<Window> before = run.screen.mappedTopLevels();
  std::string ok = "click options.main.buttons.ok\n";
  ASSERT_EQ(ssize_t(ok.size()), write(run.channel().fd, ok.data(), ok.size()));
  Window box = run.newWindow(before);
  ASSERT_NE(None, box);
  EXPECT_EQ("Zor Viewer", run.screen.title(box));
  zortest::savePng(run.screen.grab(box), e2e::buildPath("tests/e2e/options-proxy-refused.png"));
  run.screen.focus(box);
  run.tap(XK_Return);
  EXPECT_EQ("1\n", run.channel().readReply());
  EXPECT_TRUE(e2e::pollUntil([&] { return run.screen.mappedTopLevels().size() == before.size(); }));
  EXPECT_TRUE(run.dialogShown("options"));
  EXPECT_EQ(0u, run.channel().command("state " + manual).find("shown 1")) << manual;
}

// The custom scaling row: the "x" between the two sizes stands on the
// line of their text.
TEST(OptionsDialog, TheCustomScalingXStandsLevelWithTheSizes) {
  e2e::RunningSession run({});
  ASSERT_NE(None, run.shownDesktop());
  ASSERT_TRUE(run.chooseFromMenu(XK_o));
  ASSERT_TRUE(run.dialogShown("options"));
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
  std::string by = run.find("options", "by"), width = run.find("options", "x");
  ASSERT_NE("", by);
  // The page holding them, by its place among the pager's pages.
  const std::string pager = "options.main.hsplit.pager.";
  std::string page = by.substr(pager.size(), by.find('.', pager.size()) - pager.size());
  std::istringstream lines(run.channel().command("list options"));
  int index = 0;
  for (std::string line; std::getline(lines, line);) {
    std::string path = "options." + line.substr(0, line.find(' '));
    if (path.compare(0, pager.size(), pager) != 0 || path.find('.', pager.size()) != std::string::npos)
      continue;
    if (path == pager + page) break;
    index++;
  }
  EXPECT_EQ("1\n", run.channel().command("select options.main.hsplit.pager " + std::to_string(index)));
  // Custom scaling chosen, so that the sizes can be typed.
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "custom") + " 1"));
  // The top and height of an element in its row.
  auto across = [&](const std::string& element) {
    std::string pos = e2e::stateValue(run.channel(), element, "pos");
    std::string size = e2e::stateValue(run.channel(), element, "size");
    return std::make_pair(std::atoi(pos.substr(pos.find(',') + 1).c_str()),
                          std::atoi(size.substr(size.find(',') + 1).c_str()));
  };
  // A static draws its text at its top: it must be no higher than its
  // text, and centred as the edit is (twice the centres, so halves count).
  std::pair<int, int> edit = across(width), x = across(by);
  EXPECT_LT(x.second, edit.second);
  EXPECT_NEAR(2 * edit.first + edit.second, 2 * x.first + x.second, 1);
  Window options = run.window("Zor Viewer - Options");
  if (options != None)
    zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-display.png"));
}
