// Every window a session opens closes from the keyboard, as its buttons
// would: Return presses the default button, Escape the cancel button or,
// where there is none, closes the window.
#include <gtest/gtest.h>

#include "tests/e2e/RunningSession.h"
#include "tests/support/Png.h"

#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

  const char* const aboutTitle = "Zor Viewer - About";
  const char* const transfersTitle = "Zor Viewer - File Transfer";

  // More than one colour: the window has been painted.
  bool drawn(const zortest::Image& image) {
    for (int y = 0; y < image.height(); y++)
      for (int x = 0; x < image.width(); x++)
        if (!(image.at(x, y) == image.at(0, 0))) return true;
    return false;
  }

  // The window w takes the keyboard and goes on key.
  bool goesOn(e2e::RunningSession& run, Window w, unsigned long key) {
    run.screen.focus(w);
    run.tap(key);
    return e2e::pollUntil([&] {
      std::vector<Window> now = run.screen.mappedTopLevels();
      return std::find(now.begin(), now.end(), w) == now.end();
    });
  }

  // The window of the title comes, takes the keyboard and goes on key.
  bool closesOn(e2e::RunningSession& run, const std::string& title, unsigned long key,
                const std::string& shot = "") {
    Window w = run.window(title);
    if (w == None) return false;
    if (!shot.empty()) {
      zortest::Image image;
      e2e::pollUntil([&] { return drawn(image = run.screen.grab(w)); });
      zortest::savePng(image, e2e::buildPath("tests/e2e/" + shot + ".png"));
    }
    return goesOn(run, w, key);
  }

}

TEST(WindowKeys, TheAboutBoxClosesWithReturnOnItsFocusedButtonAndWithEscape) {
  e2e::RunningSession run({});
  ASSERT_NE(None, run.shownDesktop());
  // "Abo&ut Zor Viewer..."
  ASSERT_TRUE(run.chooseFromMenu(XK_u));
  EXPECT_TRUE(closesOn(run, aboutTitle, XK_Return, "about-box"));
  ASSERT_TRUE(run.chooseFromMenu(XK_u));
  EXPECT_TRUE(closesOn(run, aboutTitle, XK_Escape));
  // The session goes on.
  EXPECT_NE("", run.channel().command("dialogs"));
}

TEST(WindowKeys, ConnectionInformationClosesWithEscapeAsWithReturn) {
  e2e::RunningSession run({});
  ASSERT_NE(None, run.shownDesktop());
  for (unsigned long key : {XK_Escape, XK_Return}) {
    // "Connection &Info..."
    ASSERT_TRUE(run.chooseFromMenu(XK_i));
    ASSERT_TRUE(run.dialogShown("infodlg"));
    run.screen.focus(run.window("Zor Viewer - Connection Information"));
    run.tap(key);
    EXPECT_TRUE(run.dialogShown("infodlg", true)) << key;
  }
}

TEST(WindowKeys, TheFileTransferWindowClosesWithEscapeButNotWithTheEscapeThatClosesItsList) {
  e2e::RunningSession run({}, {"--version", "4.1", "--extensions", "FileTransfer"});
  ASSERT_NE(None, run.shownDesktop());
  // "File Tran&sfer..."
  ASSERT_TRUE(run.chooseFromMenu(XK_s));
  Window w = run.window(transfersTitle);
  ASSERT_NE(None, w);
  // The fetch-folder list in the bottom right corner, opened and closed
  // again with Escape: the window stays.
  zortest::Image shown;
  ASSERT_TRUE(e2e::pollUntil([&] { return drawn(shown = run.screen.grab(w)); }));
  run.screen.focus(w);
  std::vector<Window> before = run.screen.mappedTopLevels();
  run.screen.moveTo(w, shown.width() - 12, shown.height() - 16);
  run.screen.button(1, true);
  run.screen.button(1, false);
  Window list = run.newWindow(before);
  ASSERT_NE(None, list);
  run.tap(XK_Escape);
  ASSERT_TRUE(e2e::pollUntil([&] {
    std::vector<Window> now = run.screen.mappedTopLevels();
    return std::find(now.begin(), now.end(), list) == now.end();
  }));
  run.channel().command("dialogs");
  EXPECT_NE(None, run.window(transfersTitle)) << "the Escape that closed the list";

  EXPECT_TRUE(closesOn(run, transfersTitle, XK_Escape));
  // Shown again from the menu.
  ASSERT_TRUE(run.chooseFromMenu(XK_s));
  EXPECT_NE(None, run.window(transfersTitle));
}

// The question before closing the session has Yes and No: Escape answers
// No and the session goes on.
TEST(WindowKeys, TheCloseQuestionTakesEscapeAsNo) {
  e2e::RunningSession run({});
  ASSERT_NE(None, run.shownDesktop());
  std::vector<Window> before = run.screen.mappedTopLevels();
  EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_tb"));
  ASSERT_TRUE(run.dialogShown("messagebox"));
  Window box = run.newWindow(before);
  ASSERT_NE(None, box);
  ASSERT_TRUE(goesOn(run, box, XK_Escape));
  EXPECT_TRUE(run.dialogShown("messagebox", true));
  EXPECT_TRUE(run.settle());
  EXPECT_EQ("1\n", run.channel().command("menu cmisc_refresh_f8menu"));
}
