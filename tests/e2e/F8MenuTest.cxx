// The F8 menu of the running program, driven by XTest as a user meets it:
// the menu key pops the session menu up at the pointer without reaching
// the server, a second press sends it on, Escape and mnemonics work in it.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Session.h"
#include "tests/support/Png.h"

#include <X11/keysym.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using e2e::count;
using e2e::display;

namespace {

  const std::string f8Down = "KeyEvent down=1 key=0xffc5";
  const std::string f8Up = "KeyEvent down=0 key=0xffc5";

  struct MenuSession : e2e::Session {
    explicit MenuSession(std::vector<std::string> options,
                         std::vector<std::string> serverOptions = {"--image", "pattern"})
      : e2e::Session(std::move(serverOptions), std::move(options)) {}
    // The menu is the one other top-level window.
    Window menu() {
      for (Window w : screen.mappedTopLevels())
        if (w != desktop) return w;
      return None;
    }
    // "Refres&h Screen" by its letter, typed once the menu shows or right
    // behind the menu key; whether the viewer caught up with the server,
    // the full update was asked for, the menu went and neither key ever
    // reached the server.
    bool refreshThroughTheMenu(bool waitForTheMenu) {
      // A refresh asked for while a whole picture is on its way is that
      // picture.
      if (!caughtUp()) return false;
      size_t full = count(server.record(), "incremental=0");
      tap(XK_F8);
      if (waitForTheMenu && !e2e::pollUntil([&] { return menu() != None; })) return false;
      tap(XK_h);
      if (!recorded("incremental=0", full + 1) || !e2e::pollUntil([&] { return menu() == None; }))
        return false;
      std::string record = server.record();
      return count(record, f8Down) == 0 && count(record, "key=0x68") == 0;
    }
  };

  // Whether another client could take the keyboard or the pointer now,
  // that is the program holds no grab of it.
  bool othersCanGrab(Display* dpy, bool keyboard) {
    Window root = DefaultRootWindow(dpy);
    int status = keyboard ? XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                          : XGrabPointer(dpy, root, False, ButtonPressMask, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess) {
      if (keyboard)
        XUngrabKeyboard(dpy, CurrentTime);
      else
        XUngrabPointer(dpy, CurrentTime);
    }
    XSync(dpy, False);
    return status == GrabSuccess;
  }

}

TEST(F8Menu, TheMenuKeyPopsTheMenuUpAtThePointerAndASecondPressSendsIt) {
  MenuSession run({});
  ASSERT_TRUE(run.ready());
  run.screen.moveTo(run.desktop, 200, 150);

  run.tap(XK_F8);
  Window menu = None;
  ASSERT_TRUE(e2e::pollUntil([&] { return (menu = run.menu()) != None; }));
  zortest::Image shown = run.screen.grab(menu);
  zortest::savePng(shown, e2e::buildPath("tests/e2e/f8-menu.png"));
  // Centred on the pointer, so the pointer lies inside it.
  std::pair<int, int> pointer = run.screen.toRoot(run.desktop, 200, 150);
  std::pair<int, int> corner = run.screen.toRoot(menu, 0, 0);
  EXPECT_LT(corner.first, pointer.first);
  EXPECT_LT(corner.second, pointer.second);
  EXPECT_GT(corner.first + shown.width(), pointer.first);
  EXPECT_GT(corner.second + shown.height(), pointer.second);
  // Every entry in its group: a tall list, wider than its longest text.
  EXPECT_GT(shown.height(), 200);

  // The second press chooses Send F8: one press and one release.
  run.tap(XK_F8);
  ASSERT_TRUE(run.recorded(f8Up));
  EXPECT_TRUE(e2e::pollUntil([&] { return run.menu() == None; }));
  std::string record = run.server.record();
  EXPECT_EQ(1u, count(record, f8Down)) << record;
  EXPECT_EQ(1u, count(record, f8Up)) << record;
}

TEST(F8Menu, EscapeClosesItUnsentAndAMnemonicChoosesAnEntry) {
  MenuSession run({});
  ASSERT_TRUE(run.ready());
  run.screen.moveTo(run.desktop, 100, 100);

  run.tap(XK_F8);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() != None; }));
  run.tap(XK_Escape);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() == None; }));
  // The second Escape goes to the server; the first did not.
  run.tap(XK_Escape);
  ASSERT_TRUE(run.recorded("KeyEvent down=0 key=0xff1b"));
  EXPECT_EQ(1u, count(run.server.record(), "KeyEvent down=1 key=0xff1b"));

  EXPECT_TRUE(run.refreshThroughTheMenu(true)) << run.server.record();
}

TEST(F8Menu, AMnemonicTypedRightBehindTheMenuKeyReachesTheMenu) {
  MenuSession run({});
  ASSERT_TRUE(run.ready());
  // No wait between the keys: the letter may come while the menu is being
  // mapped and before it has the keyboard.
  for (int i = 0; i < 8; i++)
    ASSERT_TRUE(run.refreshThroughTheMenu(false)) << i << "\n" << run.server.record();
}

TEST(F8Menu, ALetterReachesTheMenuBeforeItHoldsTheKeyboard) {
  MenuSession run({});
  ASSERT_TRUE(run.ready());
  // Another client's pointer grab keeps the menu from taking the input, so
  // it stays under the pointer without the keyboard, as it is for a moment
  // after every F8; the focus is on the session's top-level window.
  Display* dpy = run.screen.display();
  ASSERT_EQ(GrabSuccess, XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask,
                                      GrabModeAsync, GrabModeAsync, None, None, CurrentTime));
  XSync(dpy, False);
  EXPECT_TRUE(run.refreshThroughTheMenu(true)) << run.server.record();
  XUngrabPointer(dpy, CurrentTime);
  XSync(dpy, False);
}

TEST(F8Menu, InRelativeModeTheMenuKeyLetsGoOfThePointer) {
  MenuSession run({"RelativePtr=1"}, {"--image", "pattern", "--version", "4.1", "--extensions", "RelPtr"});
  ASSERT_TRUE(run.ready());
  Display* dpy = run.screen.display();
  auto grabbed = [&] { return othersCanGrab(dpy, false); };
  // The first movement over the desktop catches the pointer.
  run.screen.moveTo(run.desktop, 100, 100);
  run.screen.moveTo(run.desktop, 110, 100);
  ASSERT_TRUE(e2e::pollUntil([&] { return !grabbed(); }));

  run.tap(XK_F8);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() != None; }));
  run.tap(XK_Escape);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() == None; }));
  EXPECT_TRUE(grabbed());
}

TEST(F8Menu, AnotherMenuKeyOpensItAndF8GoesToTheServer) {
  MenuSession run({"MenuKey=F12"});
  ASSERT_TRUE(run.ready());
  run.tap(XK_F8);
  ASSERT_TRUE(run.recorded(f8Up));
  EXPECT_EQ(None, run.menu());
  run.tap(XK_F12);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() != None; }));
  EXPECT_EQ(0u, count(run.server.record(), "key=0xffc9"));
  run.tap(XK_Escape);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() == None; }));

  // With a modifier held the menu key goes to the server.
  run.screen.key(XK_Shift_L, true);
  run.tap(XK_F12);
  run.screen.key(XK_Shift_L, false);
  EXPECT_TRUE(run.recorded("KeyEvent down=0 key=0xffc9"));
  EXPECT_EQ(None, run.menu());
}

TEST(F8Menu, AnEmptyMenuKeyOpensNothing) {
  MenuSession run({"MenuKey="});
  ASSERT_TRUE(run.ready());
  run.tap(XK_F8);
  ASSERT_TRUE(run.recorded(f8Up));
  EXPECT_EQ(None, run.menu());
}

TEST(F8Menu, ItsConnectionInfoEntryOpensTheInformationWindow) {
  MenuSession run({"_EnableTest=1"});
  ASSERT_TRUE(run.ready());
  run.tap(XK_F8);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() != None; }));
  // "Connection &Info..." by its letter.
  run.tap(XK_i);
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(run.viewer.process);
  ASSERT_TRUE(channel && channel->connected());
  EXPECT_TRUE(e2e::pollUntil([&] {
    return channel->command("state infodlg").compare(0, 8, "shown 1\n") == 0;
  })) << channel->command("dialogs");
  EXPECT_EQ(0u, count(run.server.record(), "key=0x69"));

  // Every row shows its text filled in, the line speed with its figures.
  for (int row = 0; row < 12; row++) {
    std::string value = e2e::stateValue(*channel, "infodlg.vlay." + std::to_string(row) + ".value", "label");
    EXPECT_EQ(std::string::npos, value.find('%')) << row << ": " << value;
  }
  EXPECT_EQ("Line-speed estimate:", e2e::stateValue(*channel, "infodlg.vlay.7.label", "label"));
  std::string speed = e2e::stateValue(*channel, "infodlg.vlay.7.value", "label");
  EXPECT_TRUE(std::regex_match(speed, std::regex("[0-9]+ kbit/s \\(RTT ~[0-9]+ms\\)"))) << speed;
  Window info = run.window("Zor Viewer - Connection Information");
  if (info != None) zortest::savePng(run.screen.grab(info), e2e::buildPath("tests/e2e/connection-info.png"));
}

// In full screen the desktop holds the keyboard; the menu takes it over
// and gives it back.
TEST(F8Menu, InFullScreenTheMenuHoldsTheKeyboardAndTheDesktopTakesItBack) {
  MenuSession run({"FullScreen=1", "GrabKeyboard=1"});
  ASSERT_TRUE(run.ready());
  Display* dpy = run.screen.display();
  // Over the picture, which is smaller than the screen and centred.
  run.screen.moveTo(run.desktop, DisplayWidth(dpy, 0) / 2, DisplayHeight(dpy, 0) / 2);
  auto held = [&] { return !othersCanGrab(dpy, true); };
  ASSERT_TRUE(e2e::pollUntil(held));

  EXPECT_TRUE(run.refreshThroughTheMenu(true)) << run.server.record();
  EXPECT_TRUE(e2e::pollUntil(held));

  run.tap(XK_F8);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() != None; }));
  EXPECT_TRUE(e2e::pollUntil(held));
  run.tap(XK_Escape);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() == None; }));
  EXPECT_TRUE(e2e::pollUntil(held));
  // Keys reach the server again, the first Escape never did.
  run.tap(XK_Escape);
  ASSERT_TRUE(run.recorded("KeyEvent down=0 key=0xff1b"));
  std::string record = run.server.record();
  EXPECT_EQ(1u, count(record, "KeyEvent down=1 key=0xff1b")) << record;
  EXPECT_EQ(0u, count(record, f8Down)) << record;
}

TEST(F8Menu, InFullScreenTheKeyboardIsTakenOnceAnotherClientLetsItGo) {
  MenuSession run({"FullScreen=1", "GrabKeyboard=1"});
  ASSERT_TRUE(run.ready());
  Display* dpy = run.screen.display();
  // Off the picture the viewer lets the keyboard go, and this client takes it.
  run.screen.moveTo(DefaultRootWindow(dpy), 0, 0);
  ASSERT_TRUE(e2e::pollUntil([&] {
    return XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime) == GrabSuccess;
  }));
  XSync(dpy, False);
  // The pointer comes in while the keyboard is held elsewhere.
  size_t moves = count(run.server.record(), "PointerEvent");
  run.screen.moveTo(run.desktop, DisplayWidth(dpy, 0) / 2, DisplayHeight(dpy, 0) / 2);
  ASSERT_TRUE(run.recorded("PointerEvent", moves + 1)) << run.server.record();
  XUngrabKeyboard(dpy, CurrentTime);
  XSync(dpy, False);
  EXPECT_TRUE(e2e::pollUntil([&] { return !othersCanGrab(dpy, true); }));
}

// A click beside the menu closes it and goes no further, also when another
// client's pointer grab kept the menu from taking the pointer; the keys
// then go to the server again.
TEST(F8Menu, AClickBesideItClosesItWithOrWithoutItsGrab) {
  for (bool othersGrab : {false, true}) {
    SCOPED_TRACE(othersGrab ? "another client held the pointer" : "the menu held the pointer");
    MenuSession run({});
    ASSERT_TRUE(run.ready());
    Display* dpy = run.screen.display();
    if (othersGrab) {
      ASSERT_EQ(GrabSuccess, XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask,
                                          GrabModeAsync, GrabModeAsync, None, None, CurrentTime));
      XSync(dpy, False);
    }
    run.tap(XK_F8);
    ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() != None; }));
    if (othersGrab) {
      XUngrabPointer(dpy, CurrentTime);
      XSync(dpy, False);
    }
    run.screen.moveTo(run.desktop, 600, 400);
    run.screen.button(1, true);
    run.screen.button(1, false);
    ASSERT_TRUE(e2e::pollUntil([&] { return run.menu() == None; }));
    run.tap(XK_a);
    ASSERT_TRUE(run.recorded("KeyEvent down=0 key=0x61")) << run.server.record();
    EXPECT_EQ(0u, count(run.server.record(), "PointerEvent mask=1")) << run.server.record();
  }
}
