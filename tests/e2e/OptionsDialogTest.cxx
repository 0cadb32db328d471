// The options dialog of the running program, opened from the F8 menu and
// from the new-connection window, read and worked through the test channel.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/RunningSession.h"
#include "tests/support/Png.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using e2e::count;

namespace {

  // The options dialog, opened from the F8 menu in advanced mode, on the
  // page with this title.
  void openAdvancedPage(e2e::RunningSession& run, const std::string& title) {
    ASSERT_NE(None, run.shownDesktop());
    ASSERT_TRUE(run.chooseFromMenu(XK_o));
    ASSERT_TRUE(run.dialogShown("options"));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
    std::string pages = run.channel().command("listitems options.main.hsplit.pager");
    size_t at = pages.find(":" + title + "\n");
    ASSERT_NE(std::string::npos, at) << pages;
    size_t line = pages.rfind('\n', at) + 1;
    EXPECT_EQ("1\n", run.channel().command("select options.main.hsplit.pager " + pages.substr(line, at - line)));
  }

  // Ok pressed by press brings up the program's box refusing a value,
  // which runs modally; a screenshot of it is saved under the name and
  // the key (Return, or Escape as the box has Ok alone) closes it. Whether
  // the box came and went.
  bool refusedInABox(e2e::RunningSession& run, const std::string& shot,
                     const std::function<void()>& press, unsigned long key = XK_Return) {
    std::vector<Window> before = run.screen.mappedTopLevels();
    press();
    Window box = run.newWindow(before);
    if (box == None) return false;
    EXPECT_EQ("Zor Viewer", run.screen.title(box));
    zortest::savePng(run.screen.grab(box), e2e::buildPath("tests/e2e/" + shot));
    run.screen.focus(box);
    run.tap(key);
    return e2e::pollUntil([&] { return run.screen.mappedTopLevels().size() == before.size(); });
  }

}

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
// user has closed the box, with Return or, as it has Ok alone, Escape.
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

  std::string ok = "click options.main.buttons.ok\n";
  for (unsigned long key : {XK_Return, XK_Escape}) {
    ASSERT_TRUE(refusedInABox(run, "options-proxy-refused.png", [&] {
      ASSERT_EQ(ssize_t(ok.size()), write(run.channel().fd, ok.data(), ok.size()));
    }, key)) << key;
    EXPECT_EQ("1\n", run.channel().readReply());
    EXPECT_TRUE(run.dialogShown("options"));
  }
  EXPECT_EQ(0u, run.channel().command("state " + manual).find("shown 1")) << manual;
}

// A LogDir naming a variable that is not set, typed on the Expert page and
// sent with a click on Ok, is refused in a box (which runs modally, so the
// channel waits for it); the dialog stays, nothing is saved and the
// program goes on.
TEST(OptionsDialog, ALogDirThatCannotBeExpandedIsRefusedAndNothingSaved) {
  e2e::RunningSession run({});
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Expert"));
  EXPECT_EQ("1\n", run.channel().command("settext " + run.find("options", "filter") + " LogDir"));
  EXPECT_EQ("1\n", run.channel().command("select " + run.find("options", "list") + " 0"));
  std::string text = run.find("options", "text");
  EXPECT_EQ("1\n", run.channel().command("settext " + text + " $NOSUCHVAR/x"));

  Window options = run.window("Zor Viewer - Options");
  ASSERT_NE(None, options);
  ASSERT_TRUE(refusedInABox(run, "options-logdir-refused.png",
                           [&] { run.clickWithPointer(options, "options.main.buttons.ok"); }));
  EXPECT_TRUE(run.dialogShown("options"));
  EXPECT_EQ("$NOSUCHVAR/x", e2e::stateValue(run.channel(), text, "value"));

  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.cancel"));
  ASSERT_TRUE(run.dialogShown("options", true));
  std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  EXPECT_EQ(std::string::npos, preferences.find("LogDir")) << preferences;
}

// The custom scaling row: the "x" between the two sizes stands on the
// line of their text.
TEST(OptionsDialog, TheCustomScalingXStandsLevelWithTheSizes) {
  e2e::RunningSession run({});
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Display"));
  std::string by = run.find("options", "by"), width = run.find("options", "x");
  ASSERT_NE("", by);
  // Custom scaling chosen, so that the sizes can be typed.
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "custom") + " 1"));
  // The top and height of an element in its row.
  auto across = [&](const std::string& element) {
    return std::make_pair(e2e::statePair(run.channel(), element, "pos").second,
                          e2e::statePair(run.channel(), element, "size").second);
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
