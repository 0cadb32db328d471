// The save dialog of a connection in a toolkit window under Xvfb, worked
// through XTest; its questions are answered from another connection.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "libs/cmisc/tx/SaveConnDlg.h"

#include "lib1/plat/File.h"
#include "lib1/plat/TimerManager.h"
#include "libs/vwr/CConnOptions.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

using txtest::runUntil;

namespace {

// The dialog shows paths with symbolic links resolved, so a scratch folder reached through a link
// would not compare equal without this.
std::string real(const std::string& p) { return plat::realPath(p.c_str()).get(); }

// A dialog for a session to "desk.example" with a stored password, made
// with HOME in a fresh folder.
struct Saving {
  // The comma expression sets HOME before the dialog's constructor runs; in the body it would come
  // too late for anything read there.
  Saving(const std::string& home) : dialog((setenv("HOME", home.c_str(), 1), &options), nullptr) {
    options.host = plat::String("desk.example");
    options.setPassword("secret");
  }
  // Waits for the first image, so that keys are not sent to a window that is still coming up.
  void show(bool includePassword = false) {
    dialog.showFor("desk.example", includePassword);
    EXPECT_TRUE(runUntil([this] { return dialog.hasImage(); }));
  }
  // Latin-1 keysyms equal the character codes, so a cast is enough. Shift is not pressed, so the
  // text has to be in lower case.
  void type(const std::string& text) {
    user.focus(dialog.xWindow);
    for (char c : text) {
      unsigned long k = c == '/' ? XK_slash : c == '.' ? XK_period : static_cast<unsigned long>(c);
      user.keysym(k, true);
      user.keysym(k, false);
    }
    txtest::pump();
  }
  void press(unsigned long k) {
    user.keysym(k, true);
    user.keysym(k, false);
    txtest::pump();
  }

  // options is declared before dialog because the dialog is given its address: it is constructed
  // first and destroyed later.
  plat::TimerManager timers;
  vwr::CConnOptions options{nullptr};
  cmisc::SaveConnDlg dialog;
  txtest::User user;
};

} // namespace

// The options hold a password, but show() leaves includePassword false, so the file must name the
// host and contain no "Password". Mode 0600 lets nobody but the owner read it.
TEST(SaveConnDlg, ANameTypedInHomeIsSavedPrivatelyAsZor)
{
  zortest::ScratchDir home{"zorHome"};
  std::string dir = real(home.path());
  txtest::inChild([&] {
    Saving s(home.path());
    s.show();
    EXPECT_EQ(std::string(s.dialog.getPathText()), dir + "/");
    // The field holds only the folder with its final slash, which names no file, so Save waits for
    // a name.
    EXPECT_FALSE(s.dialog.getOkButton()->isEnabled());
    EXPECT_STREQ(s.dialog.getOkButton()->getLabel()->getText(), "Save");
    s.type("conn");
    EXPECT_TRUE(s.dialog.getOkButton()->isEnabled());
    s.dialog.repaint();
    txtest::saveScreenshot(s.dialog.xWindow, "save-connection");
    s.press(XK_Return);
    EXPECT_TRUE(s.dialog.isDone());
    std::string file = dir + "/conn.zor";
    EXPECT_EQ(zortest::ScratchDir::modeOf(file) & 0777, 0600);
    std::string text = zortest::ScratchDir::read(file);
    EXPECT_NE(text.find("Host=desk.example"), std::string::npos) << text;
    EXPECT_EQ(text.find("Password"), std::string::npos) << text;
  });
}

// Only the last part of the path is searched for a dot: "/dir.d/conn" becomes "/dir.d/conn.zor"
// despite the dot in its folder, while "/conn.cfg" stays as it is.
TEST(SaveConnDlg, NamesGetZorUnlessTheyHaveADot)
{
  zortest::ScratchDir home{"zorHome"};
  std::string dir = real(home.path());
  mkdir((dir + "/dir.d").c_str(), 0700);
  txtest::inChild([&] {
    Saving s(home.path());
    struct Case { const char* chosen; const char* written; };
    const Case cases[] = {
      {"/conn", "/conn.zor"},
      {"/conn.cfg", "/conn.cfg"},
      {"/dir.d/conn", "/dir.d/conn.zor"},
    };
    // With the password included, each file must have a "Password=" line, which shows that it was
    // really written under the expected name.
    s.show(true);
    for (const Case& c : cases) {
      s.dialog.pathChosen((dir + c.chosen).c_str());
      std::string text = zortest::ScratchDir::read(dir + c.written);
      EXPECT_NE(text.find("Password="), std::string::npos) << c.chosen << ": " << text;
    }
  });
}

TEST(SaveConnDlg, ReplacingAFileAndIncludingThePasswordAreAsked)
{
  zortest::ScratchDir home{"zorHome"};
  std::string dir = real(home.path());
  // The file on disk is conn.zor while the path chosen below is "/conn", so the question only
  // comes up if the ending is added before looking for an existing file.
  home.write("conn.zor", "old\n", 0600);
  txtest::inChild([&] {
    Saving s(home.path());
    s.show();
    {
      // The answerer has to exist before pathChosen() is called, because the question comes up
      // inside that call. Tab moves off the default button, so Tab and Return mean no, while
      // Return alone means yes.
      txtest::BoxAnswerer no("Zor Viewer", {XK_Tab, XK_Return}, "save-connection-replace");
      s.dialog.pathChosen((dir + "/conn").c_str());
      EXPECT_TRUE(no.answered());
    }
    // A no must leave the old contents untouched.
    EXPECT_EQ(zortest::ScratchDir::read(dir + "/conn.zor"), "old\n");
    {
      txtest::BoxAnswerer yes("Zor Viewer", {XK_Return});
      s.dialog.pathChosen((dir + "/conn").c_str());
      EXPECT_TRUE(yes.answered());
    }
    EXPECT_NE(zortest::ScratchDir::read(dir + "/conn.zor").find("Host=desk.example"), std::string::npos);

    {
      txtest::BoxAnswerer yes("Zor Viewer", {XK_Return}, "save-connection-password");
      EXPECT_TRUE(s.dialog.askIncludePassword());
    }
    {
      txtest::BoxAnswerer no("Zor Viewer", {XK_Tab, XK_Return});
      EXPECT_FALSE(s.dialog.askIncludePassword());
    }
  });
}

// The typed name is relative to the folder already in the field, so "other/second" ends up in
// other/second.zor. The next showing keeps that folder but not the name, which is why Save is
// disabled again.
TEST(SaveConnDlg, TheNextSaveOpensWhereTheLastWent)
{
  zortest::ScratchDir home{"zorHome"};
  std::string dir = real(home.path());
  mkdir((dir + "/other").c_str(), 0700);
  txtest::inChild([&] {
    Saving s(home.path());
    s.show();
    s.type("other/second");
    s.press(XK_Return);
    EXPECT_TRUE(s.dialog.isDone());
    EXPECT_TRUE(plat::fileExists((dir + "/other/second.zor").c_str()));
    s.show();
    EXPECT_EQ(std::string(s.dialog.getPathText()), dir + "/other/");
    EXPECT_FALSE(s.dialog.getOkButton()->isEnabled());
  });
}
