// The file dialog in a toolkit window under Xvfb, worked through XTest.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/ui/unix/WFileDialog.h"

#include "lib1/plat/File.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/ui/DirBrowser.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using txtest::runUntil;

namespace {

std::string real(const std::string& p) { return plat::realPath(p.c_str()).get(); }

// A temporary tree: home/user/{docs/, notes.txt}, home/other/, a.txt and
// b.txt beside them.
struct Tree {
  Tree() : root(real(tmp.path())) {
    for (const char* d : {"/home", "/home/user", "/home/user/docs", "/home/other"})
      mkdir((root + d).c_str(), 0700);
    for (const char* f : {"/home/user/notes.txt", "/home/a.txt", "/home/b.txt"})
      std::ofstream(root + f) << "x";
  }
  zortest::ScratchDir tmp;
  std::string root;
};

// A dialog on screen in a directory, with the person at the display.
struct Shown {
  Shown(const std::string& dir, bool multi = false) : dialog(nullptr, "Choose") {
    browser.setDirectory(dir.c_str());
    dialog.setBrowser(&browser);
    dialog.setMultiSelect(multi);
    dialog.show();
    EXPECT_TRUE(runUntil([this] { return dialog.hasImage(); }));
    user.focus(dialog.xWindow);
  }
  void press(unsigned long keysym, std::vector<unsigned long> held = {}) {
    for (unsigned long k : held) user.keysym(k, true);
    user.keysym(keysym, true);
    user.keysym(keysym, false);
    for (unsigned long k : held) user.keysym(k, false);
    txtest::pump();
  }
  void type(const std::string& text) {
    for (char c : text) press(c == '/' ? XK_slash : c == '.' ? XK_period : c);
  }
  // Clicks the middle of the list entry of that name.
  void click(const char* name, std::vector<unsigned long> held = {}) {
    for (const WFileList::Item& e : dialog.getList()->getItems()) {
      if (strcmp(e.name, name) != 0) continue;
      rfb::Point p = dialog.getList()->translateTo(
        rfb::Point((e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2), dialog.getWidget());
      for (unsigned long k : held) user.keysym(k, true);
      user.moveTo(dialog.xWindow, p.x, p.y);
      user.click(1);
      for (unsigned long k : held) user.keysym(k, false);
      txtest::pump();
      return;
    }
    ADD_FAILURE() << "no entry " << name;
  }
  std::string field() { return dialog.getPathText(); }
  std::vector<std::string> selected() {
    std::vector<std::string> out;
    for (const WFileList::Item& e : dialog.getList()->getItems())
      if (e.selected) out.push_back(e.name.get());
    return out;
  }
  bool fieldBecomes(const std::string& text) {
    return runUntil([&] { return field() == text; });
  }

  plat::TimerManager timers;
  ui::DirBrowser browser;
  ui::WFileDialog dialog;
  txtest::User user;
};

} // namespace

TEST(WFileDialog, CanonicalPathsResolveTheLongestExistingPart)
{
  Tree t;
  std::string cwd = plat::getCwd().get();
  ASSERT_EQ(chdir(t.root.c_str()), 0);
  struct Case { const char* text; std::string expected; };
  const Case cases[] = {
    {"home/a", t.root + "/home/a"},
    {"home/user/", t.root + "/home/user"},
    {"home/nothing/deeper", t.root + "/home/nothing/deeper"},
    {"./home//user/../other", t.root + "/home/other"},
    {"/nowhere-at-all", "/nowhere-at-all"},
    {"nowhere", "nowhere"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(ui::canonicalPath(c.text)), c.expected) << c.text;
  EXPECT_TRUE(ui::canonicalPath("").isNull());
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(WFileDialog, ShowingRewritesTheFieldAndTypingMovesTheList)
{
  Tree t;
  txtest::inChild([&] {
    {
      plat::TimerManager timers;
      ui::DirBrowser browser;
      ui::WFileDialog hidden(nullptr, "Choose");
      browser.setDirectory((t.root + "/home/user").c_str());
      hidden.setBrowser(&browser);
      EXPECT_EQ(std::string(hidden.getPathText()), t.root + "/home/user");
      std::vector<plat::String> paths;
      hidden.getSelectedPaths(&paths);
      ASSERT_EQ(paths.size(), 1u);
      EXPECT_EQ(std::string(paths[0]), t.root + "/home/user");
    }

    Shown s(t.root + "/home/user");
    EXPECT_EQ(s.field(), t.root + "/home/user/");
    std::vector<std::string> names;
    for (const WFileList::Item& e : s.dialog.getList()->getItems()) names.push_back(e.name.get());
    EXPECT_EQ(names, (std::vector<std::string>{"..", "docs", "notes.txt"}));
    EXPECT_TRUE(runUntil([&] { return txtest::pixelAt(s.dialog.xWindow, 10, 10) == 0xffffff; }));
    txtest::saveScreenshot(s.dialog.xWindow, "file-dialog");

    // BackSpace after the final "/" goes up and selects where it was.
    s.press(XK_BackSpace);
    EXPECT_EQ(s.field(), t.root + "/home/");
    EXPECT_STREQ(s.browser.getDirectory(), (t.root + "/home").c_str());
    EXPECT_EQ(s.selected(), (std::vector<std::string>{"user"}));

    // Typing a name selects the first entry it begins; "/" enters it.
    s.type("us");
    EXPECT_EQ(s.field(), t.root + "/home/user");
    EXPECT_EQ(s.selected(), (std::vector<std::string>{"user"}));
    s.type("/");
    EXPECT_EQ(s.field(), t.root + "/home/user/");
    EXPECT_STREQ(s.browser.getDirectory(), (t.root + "/home/user").c_str());

    // Control+BackSpace removes the last component.
    s.press(XK_BackSpace, {XK_Control_L});
    EXPECT_EQ(s.field(), t.root + "/home/");
    EXPECT_STREQ(s.browser.getDirectory(), (t.root + "/home").c_str());

    // Selecting one entry names it; two give the directory alone.
    s.click("a.txt");
    EXPECT_EQ(s.field(), t.root + "/home/a.txt");
    EXPECT_TRUE(s.dialog.getOkButton()->isEnabled());
    s.dialog.setMultiSelect(true);
    s.press(XK_Escape);
    EXPECT_TRUE(s.dialog.isDone());
    EXPECT_FALSE(s.dialog.getResult());
  });
}

TEST(WFileDialog, ControlBackSpaceWalksToTheRoot)
{
  txtest::inChild([] {
    Shown s("/home");
    EXPECT_EQ(s.field(), "/home/");
    s.press(XK_BackSpace);  // "/home" names the directory itself
    EXPECT_EQ(s.field(), "/");
    // Emptying the field moves to the root, which reads a single slash.
    s.press(XK_BackSpace);
    EXPECT_EQ(s.field(), "/");
    EXPECT_STREQ(s.browser.getDirectory(), "/");
    s.type("home");
    EXPECT_EQ(s.field(), "/home");
    s.press(XK_BackSpace, {XK_Control_L});
    EXPECT_EQ(s.field(), "/");
    EXPECT_STREQ(s.browser.getDirectory(), "/");
  });
}

TEST(WFileDialog, MultiSelectionGivesTheSelectedPathsWithoutDotDot)
{
  Tree t;
  txtest::inChild([&] {
    Shown s(t.root + "/home", true);
    std::string dir = t.root + "/home/";
    s.click("a.txt");
    s.click("b.txt", {XK_Control_L});
    EXPECT_EQ(s.field(), dir);
    s.click("..", {XK_Control_L});
    EXPECT_EQ(s.selected(), (std::vector<std::string>{"..", "a.txt", "b.txt"}));
    std::vector<plat::String> paths;
    s.dialog.getSelectedPaths(&paths);
    std::vector<std::string> got(paths.begin(), paths.end());
    EXPECT_EQ(got, (std::vector<std::string>{dir + "a.txt", dir + "b.txt"}));
    // Return in the list opens its first selected entry, here a file: Ok.
    s.click("..", {XK_Control_L});
    s.press(XK_Return);
    EXPECT_TRUE(s.dialog.isDone());
    EXPECT_TRUE(s.dialog.getResult());
  });
}

TEST(WFileDialog, AFolderThatCannotBeEnteredKeepsTheOldOne)
{
  Tree t;
  txtest::inChild([&] {
    Shown s(t.root + "/home");
    // The entry turns into a file after it was listed, so opening it fails
    // whatever the user's rights.
    std::string other = t.root + "/home/other";
    rmdir(other.c_str());
    std::ofstream(other) << "x";
    s.click("other");
    s.click("other");
    EXPECT_TRUE(runUntil([&] { return s.dialog.getErrorBox()->hasImage(); }));
    EXPECT_NE(std::string(s.dialog.getErrorBox()->getLabel()->getText()).find("Cannot list the folder"),
              std::string::npos);
    EXPECT_STREQ(s.browser.getDirectory(), (t.root + "/home").c_str());
    EXPECT_TRUE(s.dialog.isIgnoringInput());
    txtest::saveScreenshot(s.dialog.getErrorBox()->xWindow, "file-dialog-error");
    s.dialog.getErrorBox()->activated(s.dialog.getErrorBox()->button(0));
    EXPECT_FALSE(s.dialog.isIgnoringInput());

    // A double click on a file is Ok; the next showing starts from the
    // folder again.
    s.click("a.txt");
    s.click("a.txt");
    EXPECT_TRUE(s.dialog.isDone());
    EXPECT_TRUE(s.dialog.getResult());
    EXPECT_EQ(std::string(s.dialog.getPath()), t.root + "/home/a.txt");
    s.dialog.getPathField()->setText("typed-while-hidden");
    s.dialog.show();
    EXPECT_TRUE(runUntil([&] { return s.dialog.hasImage(); }));
    EXPECT_EQ(s.field(), t.root + "/home/");
  });
}

// A folder typed that does not exist says so on the message line, below the
// owner's message, and lists only the way up; a folder that lists takes the
// reason away again.
TEST(WFileDialog, AFolderThatCannotBeListedSaysSo)
{
  Tree t;
  txtest::inChild([&] {
    Shown s(t.root + "/home");
    s.dialog.setMessage("Given");
    int oneLine = s.dialog.getMessageLabel()->height();
    s.type("gone/");
    ASSERT_EQ(1u, s.dialog.getList()->getItems().size());
    EXPECT_STREQ("..", s.dialog.getList()->getItems()[0].name.get());
    EXPECT_EQ(std::string(s.dialog.getMessageLabel()->getText()),
              "Given\nCannot list the folder " + t.root + "/home/gone: No such file or directory (2)");
    EXPECT_GT(s.dialog.getMessageLabel()->height(), oneLine);
    // The list gave up the label's rows.
    rfb::Point label = s.dialog.getMessageLabel()->translateTo(rfb::Point(0, 0), s.dialog.getWidget());
    EXPECT_TRUE(runUntil(
      [&] { return txtest::pixelAt(s.dialog.xWindow, s.dialog.width - 10, label.y + 1) != 0xffffff; }));
    txtest::saveScreenshot(s.dialog.xWindow, "file-dialog-cannot-list");
    s.press(XK_BackSpace, {XK_Control_L});
    EXPECT_EQ(s.field(), t.root + "/home/");
    EXPECT_EQ(std::string(s.dialog.getMessageLabel()->getText()), "Given");
    // Up from two folders that are not there: to the nearest that is.
    s.type("gone/deeper/");
    s.click("..");
    s.click("..");
    EXPECT_TRUE(s.fieldBecomes(t.root + "/home/"));
    EXPECT_FALSE(s.dialog.isIgnoringInput());
    EXPECT_EQ(std::string(s.dialog.getMessageLabel()->getText()), "Given");
  });
}
