// The browse dialog in a toolkit window under Xvfb: Ok follows the path,
// a missing folder is offered for creation, a file in its place is an
// error.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/ui/unix/BrowseFileDialog.h"

#include "lib1/plat/File.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXMsgBox.h"
#include "lib2/qnutil/Font.h"
#include "lib2/ui/DirBrowser.h"
#include "lib2/wvw/Style.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

using txtest::runUntil;

namespace {

struct Chooser : ui::BrowseFileDialog {
  Chooser() : ui::BrowseFileDialog(nullptr, "Save") {}
  void pathChosen(const char* path) override { chosen.push_back(path); }
  std::vector<std::string> chosen;
};

struct Shown {
  explicit Shown(const std::string& dir) {
    browser.setFlags(ui::DirBrowser::ListFiles);
    browser.setDirectory(dir.c_str());
    dialog.setBrowser(&browser);
    dialog.show();
    EXPECT_TRUE(runUntil([this] { return dialog.hasImage(); }));
  }
  // The path as typed: its folder first, which the field then shows
  // alone, then the name.
  void enter(const std::string& text) {
    size_t slash = text.rfind('/');
    if (slash != std::string::npos)
      dialog.getPathField()->setText(text.substr(0, slash + 1).c_str());
    dialog.getPathField()->setText(text.c_str());
  }
  bool okFor(const std::string& text) {
    enter(text);
    return dialog.getOkButton()->isEnabled();
  }
  void ok(const std::string& text) {
    dialog.show();
    EXPECT_TRUE(runUntil([this] { return dialog.hasImage(); }));
    enter(text);
    dialog.activated(dialog.getOkButton());
  }

  plat::TimerManager timers;
  ui::DirBrowser browser;
  Chooser dialog;
};

} // namespace

TEST(BrowseFileDialog, OkOnlyForAUsableFileName)
{
  zortest::ScratchDir tmp;
  std::string dir = plat::realPath(tmp.path().c_str()).get();
  mkdir((dir + "/sub").c_str(), 0700);
  std::ofstream(dir + "/file") << "x";
  txtest::inChild([&] {
    Shown s(dir);
    struct Case { std::string text; bool ok; };
    const Case cases[] = {
      {dir + "/sub", false},
      {dir + "/sub/", false},
      {dir + "/file", true},
      {dir + "/new.zor", true},
      {dir + "/file/below", false},  // not testable: no Ok, no crash
      {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(s.okFor(c.text), c.ok) << c.text;

    // A missing folder followed by "/" is entered (empty) and keeps Ok,
    // since the canonical form has no trailing "/".
    s.okFor(dir + "/missing/");
    EXPECT_STREQ(s.browser.getDirectory(), (dir + "/missing").c_str());
    EXPECT_TRUE(s.dialog.getOkButton()->isEnabled());
    // Shown once the second row, which held "file", is blank.
    int row = 4 + 4 + wvw::getDefaultStyle()->font->height + 4 + 2;
    EXPECT_TRUE(runUntil([&] {
      for (int x = 8; x < 60; x++)
        if (txtest::pixelAt(s.dialog.xWindow, x, row) != 0xffffff) return false;
      return true;
    }));
    txtest::saveScreenshot(s.dialog.xWindow, "browse-dialog");

    // Return in the field with Ok off does nothing.
    txtest::User user;
    s.dialog.getPathField()->setText((dir + "/sub").c_str());
    s.dialog.getPathField()->takeFocus();
    user.focus(s.dialog.xWindow);
    user.keysym(XK_Return, true);
    user.keysym(XK_Return, false);
    txtest::pump();
    EXPECT_FALSE(s.dialog.isDone());
  });
}

TEST(BrowseFileDialog, AMissingFolderIsCreatedOnlyWhenTheUserAgrees)
{
  zortest::ScratchDir tmp;
  std::string dir = plat::realPath(tmp.path().c_str()).get();
  std::ofstream(dir + "/plain") << "x";
  txtest::inChild([&] {
    Shown s(dir);
    std::string missing = dir + "/a/b";
    {
      txtest::BoxAnswerer no("Zor Viewer", {XK_Tab, XK_Return}, "browse-dialog-question");
      s.ok(missing + "/conn.zor");
      EXPECT_TRUE(no.answered());
    }
    EXPECT_FALSE(plat::pathExists((dir + "/a").c_str()));
    EXPECT_TRUE(s.dialog.chosen.empty());
    {
      txtest::BoxAnswerer yes("Zor Viewer", {XK_Return});
      s.ok(missing + "/conn.zor");
      EXPECT_TRUE(yes.answered());
    }
    EXPECT_EQ(zortest::ScratchDir::modeOf(dir + "/a") & 0777, 0700);
    EXPECT_EQ(zortest::ScratchDir::modeOf(missing) & 0777, 0700);
    EXPECT_EQ(s.dialog.chosen, (std::vector<std::string>{missing + "/conn.zor"}));

    zortest::LogCapture log("BrowseFileDialog");
    {
      txtest::BoxAnswerer error("Zor Viewer", {XK_Return}, "browse-dialog-error");
      s.ok(dir + "/plain/conn.zor");
      EXPECT_TRUE(error.answered());
    }
    EXPECT_TRUE(log.has("'" + dir + "/plain' exists and is not a directory"));
    EXPECT_EQ(s.dialog.chosen.size(), 1u);
  });
}
