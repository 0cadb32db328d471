// Without a host the program opens the new-connection window: the user
// types a server and Return, the window shows it connecting and hides when
// the desktop appears; a failed attempt leaves it idle for the next one.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Image.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Png.h"
#include "tests/support/RealWindowManager.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Xvfb.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using e2e::display;

namespace {

  const int width = 203, height = 157;

  // The viewer started without a host, its window found on the screen
  // and through the test channel.
  struct NewConn {
    explicit NewConn(zortest::ScratchDir& home, const std::vector<std::string>& host = {},
                     const std::string& on = display())
      : screen(on), viewer(on, withOptions(host), home) {
      e2e::pollUntil([&] {
        client = e2e::channelTo(viewer.process);
        return client->connected() && isShown();
      });
      e2e::pollUntil([&] { return (window = find()) != None; });
    }
    static std::vector<std::string> withOptions(const std::vector<std::string>& host) {
      std::vector<std::string> args = {"_EnableTest=1", "Log=*:stderr:30", "AutoSelect=0",
                                       "FullColor=1"};
      args.insert(args.end(), host.begin(), host.end());
      return args;
    }
    // Under a window manager, inside its frame.
    Window find() {
      for (Window w : screen.mappedTopLevels()) {
        Window titled = screen.titledBelow(w, "Zor Viewer");
        if (titled != None && screen.title(titled) == "Zor Viewer") return titled;
      }
      return None;
    }
    // The value of one line of an element's state.
    std::string value(const std::string& element, const std::string& key) {
      return e2e::stateValue(*client, "NewConnDlg" + (element.empty() ? "" : "." + element), key);
    }
    bool isShown() { return value("", "shown") == "1"; }
    bool idle() {
      return isShown() && value("lyt1.server", "enabled") == "1" &&
             value("lyt1.btnLyt", "shown") == "1" && value("lyt1.connLyt", "shown") == "0";
    }
    bool connecting() {
      return value("lyt1.server", "enabled") == "0" && value("lyt1.btnLyt", "shown") == "0" &&
             value("lyt1.connLyt.connStatic", "label") == "Connecting..." &&
             value("lyt1.connLyt.spinner", "shown") == "1";
    }
    void press(unsigned long keysym) {
      screen.key(keysym, true);
      screen.key(keysym, false);
    }
    void typeServer(const std::string& text) {
      screen.focus(window);
      screen.type(text);
    }
    void enter(const std::string& text) {
      typeServer(text);
      press(XK_Return);
    }
    // The key with Alt held.
    void pressWithAlt(unsigned long keysym) {
      screen.key(XK_Alt_L, true);
      press(keysym);
      screen.key(XK_Alt_L, false);
    }
    bool listShown() {
      return client->command("state NewConnDlg_lyt1_server_popup").compare(0, 8, "shown 1\n") == 0;
    }
    // The pointer at x pixels into the element of the window (its middle
    // when x is -1), at its half height.
    void pointAt(const std::string& element, int x = -1) {
      zortest::Rect r = e2e::placeOf(*client, "NewConnDlg." + element);
      screen.moveTo(window, r.x + (x < 0 ? r.w / 2 : x), r.y + r.h / 2);
    }
    void click() {
      screen.button(1, true);
      screen.button(1, false);
    }

    e2e::TestScreen screen;
    e2e::Viewer viewer;
    std::unique_ptr<zortest::MuiClient> client;
    Window window = None;
  };

  struct Server : e2e::ServerProcess {
    Server() : e2e::ServerProcess({"--name", "NewConn", "--connections", "2", "--size",
                                   std::to_string(width) + "x" + std::to_string(height)}) {}
  };

  // Return connects to what the box holds: the window shows it connecting
  // and goes, and the desktop shows the served picture.
  void connectsWithReturn(NewConn& run, Server& server) {
    run.press(XK_Return);
    Window desktop = None;
    EXPECT_TRUE(e2e::pollUntil([&] {
      return (desktop = run.screen.findDesktopWindow("NewConn", width, height)) != None;
    }));
    EXPECT_TRUE(e2e::pollUntil([&] { return !run.isShown() && run.find() == None; }));
    zortest::Image served = zortest::Image::testPattern(width, height);
    EXPECT_TRUE(e2e::pollUntil([&] { return e2e::sameColours(run.screen.grab(desktop), served); }));
    server.hangUp();
    std::string out;
    EXPECT_EQ(0, run.viewer.process.finish(&out)) << out;
  }

}

TEST(NewConnDlg, ATypedHostConnectsWithReturnAndIsPreselectedNextTime) {
  zortest::ScratchDir home("zorE2eHome");
  Server server;
  {
    NewConn run(home);
    ASSERT_NE(None, run.window);
    std::string elements = run.client->command("list NewConnDlg");
    for (const char* name : {"lyt1.server (superbox)", "lyt1.enc (choice)",
                             "lyt1.btnLyt.connect (button)"})
      EXPECT_NE(std::string::npos, elements.find(name)) << elements;
    EXPECT_EQ("", run.value("lyt1.server", "value"));
    EXPECT_TRUE(run.idle());
    zortest::Image shot;
    ASSERT_TRUE(e2e::pollUntil([&] {
      shot = run.screen.grab(run.window);
      return !shot.empty();
    }));
    zortest::savePng(shot, e2e::buildPath("tests/e2e/newconndlg.png"));

    run.typeServer(server.address());
    ASSERT_TRUE(e2e::pollUntil([&] { return run.value("lyt1.server", "value") == server.address(); }));
    connectsWithReturn(run, server);
  }
  std::string recent = zortest::ScratchDir::read(home.at(".zor/recent_hosts"));
  EXPECT_EQ(server.address() + "\n", recent);
  // Connect stored the encryption as the user's preference.
  std::string prefs = zortest::ScratchDir::read(home.at(".zor/config.d/zorviewer"));
  EXPECT_NE(std::string::npos, prefs.find("Encryption")) << prefs;

  NewConn next(home);
  ASSERT_NE(None, next.window);
  EXPECT_EQ(server.address(), next.value("lyt1.server", "value"));
  next.screen.focus(next.window);
  connectsWithReturn(next, server);
  EXPECT_EQ(server.address() + "\n", zortest::ScratchDir::read(home.at(".zor/recent_hosts")));
}

TEST(NewConnDlg, ARefusedPortLeavesTheWindowIdleWithItsTextAndConnectWorksAgain) {
  zortest::ScratchDir home("zorE2eHome");
  zortest::LoopbackPort refused(false);
  NewConn run(home);
  ASSERT_NE(None, run.window);
  run.enter(refused.address());
  EXPECT_NE("", run.viewer.process.waitForLineWith("connection error"));
  ASSERT_TRUE(e2e::pollUntil([&] { return run.idle(); }));
  EXPECT_EQ(refused.address(), run.value("lyt1.server", "value"));

  Server server;
  ASSERT_EQ("1\n", run.client->command("settext NewConnDlg.lyt1.server " + server.address()));
  ASSERT_EQ("1\n", run.client->command("click NewConnDlg.lyt1.btnLyt.connect"));
  Window desktop = None;
  EXPECT_TRUE(e2e::pollUntil([&] {
    return (desktop = run.screen.findDesktopWindow("NewConn", width, height)) != None;
  }));
  server.hangUp();
  EXPECT_EQ(0, run.viewer.process.finish());
}

TEST(NewConnDlg, StopEndsTheAttemptAndEscapeClosesTheWindow) {
  zortest::ScratchDir home("zorE2eHome");
  zortest::LoopbackPort silent;
  NewConn run(home);
  ASSERT_NE(None, run.window);
  run.enter(silent.address());
  ASSERT_TRUE(e2e::pollUntil([&] { return run.connecting(); }));
  // The connecting row has the focus: Return there presses Stop.
  run.press(XK_Return);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.idle(); }));
  EXPECT_NE("", run.viewer.process.waitForLineWith("close: [Cancelled]"));
  EXPECT_EQ(silent.address(), run.value("lyt1.server", "value"));

  // Once the pop-up that typing opened has gone, Escape closes the window
  // and ends the program.
  ASSERT_TRUE(e2e::pollUntil([&] { return !run.listShown(); }));
  run.screen.focus(run.window);
  run.press(XK_Escape);
  EXPECT_EQ(0, run.viewer.process.finish());
}

TEST(NewConnDlg, AHostOnTheCommandLineShowsTheWindowConnecting) {
  zortest::ScratchDir home("zorE2eHome");
  zortest::LoopbackPort silent;
  NewConn run(home, {silent.address()});
  ASSERT_NE(None, run.window);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.connecting(); }));
  EXPECT_EQ(silent.address(), run.value("lyt1.server", "value"));
  zortest::Image shot;
  ASSERT_TRUE(e2e::pollUntil([&] { return !(shot = run.screen.grab(run.window)).empty(); }));
  zortest::savePng(shot, e2e::buildPath("tests/e2e/newconndlg-connecting.png"));
}

TEST(NewConnDlg, ThePopUpListIsAsHighAsItsRowsAndLeavesTheButtonsFree) {
  zortest::ScratchDir home("zorE2eHome");
  ASSERT_EQ(0, mkdir(home.at(".zor").c_str(), 0700));
  home.write(".zor/recent_hosts", "127.0.0.1::5999\n");
  NewConn run(home);
  ASSERT_NE(None, run.window);
  std::vector<Window> before = run.screen.mappedTopLevels();
  run.screen.focus(run.window);
  // Down opens the list and picks its one entry.
  run.press(XK_Down);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.value("lyt1.server", "value") == "127.0.0.1::5999"; }));
  Window popup = run.screen.newTopLevel(before);
  ASSERT_NE(None, popup);
  auto rootRect = [&](Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(run.screen.display(), w, &a);
    std::pair<int, int> at = run.screen.toRoot(w, 0, 0);
    return zortest::Rect{at.first, at.second, a.width, a.height};
  };
  zortest::Rect list = rootRect(popup);
  // Where the button row lies: the positions of its layouts add up.
  auto pos = [&](const std::string& element) {
    return e2e::statePair(*run.client, "NewConnDlg." + element, "pos").second;
  };
  int buttonsTop = rootRect(run.window).y + pos("lyt1") + pos("lyt1.btnLyt");
  EXPECT_LT(list.h, 100) << "one entry, not the whole height";
  EXPECT_LE(list.y + list.h, buttonsTop);
  zortest::savePng(run.screen.grab(DefaultRootWindow(run.screen.display()))
                     .crop(rootRect(run.window)),
                   e2e::buildPath("tests/e2e/newconndlg-popup.png"));
}

// The encryption list's tooltip lists the choices indented; a choice whose
// line wraps goes on at the same indent.
TEST(NewConnDlg, TheEncryptionTooltipWrapsItsIndentedLines) {
  zortest::ScratchDir home("zorE2eHome");
  NewConn run(home);
  ASSERT_NE(None, run.window);
  auto point = [&](const std::string& element, const char* key) {
    return e2e::statePair(*run.client, "NewConnDlg." + element, key);
  };
  std::pair<int, int> lyt1 = point("lyt1", "pos"), enc = point("lyt1.enc", "pos"),
                      size = point("lyt1.enc", "size");
  std::vector<Window> before = run.screen.mappedTopLevels();
  run.screen.moveTo(run.window, lyt1.first + enc.first + size.first - 40,
                    lyt1.second + enc.second + size.second / 2);
  Window tip = run.screen.newTopLevel(before);
  ASSERT_NE(None, tip);
  zortest::Image shown;
  ASSERT_TRUE(e2e::pollUntil([&] {
    shown = run.screen.grab(tip);
    return !shown.empty() && !(shown.at(2, 2) == zortest::Rgba{0, 0, 0, 255});
  }));
  zortest::savePng(shown, e2e::buildPath("tests/e2e/newconndlg-encryption-tip.png"));
  // The header and five choices, at least one of them wrapped.
  EXPECT_GT(shown.height(), 7 * 15);
}

// The window follows the display's scale: at ppmm 8 its spacers, paddings
// and buttons double with its pictures.
TEST(NewConnDlg, SpacersAndButtonsFollowTheDisplayScale) {
  std::map<int, std::pair<int, int>> spacer, about;
  for (int ppmm : {4, 8}) {
    SCOPED_TRACE(ppmm);
    zortest::ScratchDir home("zorE2eHome");
    NewConn run(home, {"ppmm=" + std::to_string(ppmm)});
    ASSERT_NE(None, run.window);
    spacer[ppmm] = e2e::statePair(*run.client, "NewConnDlg.lyt1.lyt1Spacer", "size");
    about[ppmm] = e2e::statePair(*run.client, "NewConnDlg.lyt1.btnLyt.about", "size");
    zortest::Image shot;
    ASSERT_TRUE(e2e::pollUntil([&] { return !(shot = run.screen.grab(run.window)).empty(); }));
    zortest::savePng(shot, e2e::buildPath("tests/e2e/newconndlg-ppmm" + std::to_string(ppmm) + ".png"));
  }
  EXPECT_EQ(8, spacer[4].second);
  EXPECT_EQ(16, spacer[8].second);
  EXPECT_EQ(24, about[4].second);
  EXPECT_EQ(48, about[8].second);
  // The least width of a text button, 136 eighths of the scale.
  EXPECT_GE(about[4].first, 68);
  EXPECT_GE(about[8].first, 136);
}

// The box holds the last host. Up and Down choose rows of the recent list,
// opening it; Alt+Up closes it on the row chosen, Escape puts back what
// the box held before the first step. Opening the list with Alt+Down
// changes nothing, so a user who cancels connects to the host shown.
TEST(NewConnDlg, EscapeOverTheRecentListPutsBackTheHostItOpenedOn) {
  zortest::ScratchDir home("zorE2eHome");
  Server server;
  zortest::LoopbackPort refused(false);
  ASSERT_EQ(0, mkdir(home.at(".zor").c_str(), 0700));
  home.write(".zor/recent_hosts", server.address() + "\n" + refused.address() + "\n");
  NewConn run(home);
  ASSERT_NE(None, run.window);
  ASSERT_EQ(server.address(), run.value("lyt1.server", "value"));
  run.screen.focus(run.window);
  auto box = [&] { return run.value("lyt1.server", "value"); };
  auto step = [&](unsigned long key, const std::string& to) {
    run.press(key);
    EXPECT_TRUE(e2e::pollUntil([&] { return run.listShown() && box() == to; })) << box();
  };
  auto close = [&](bool withAltUp, const std::string& left) {
    if (withAltUp) run.pressWithAlt(XK_Up);
    else run.press(XK_Escape);
    EXPECT_TRUE(e2e::pollUntil([&] { return !run.listShown(); }));
    EXPECT_EQ(left, box());
  };

  step(XK_Down, refused.address());
  close(true, refused.address());
  step(XK_Up, server.address());
  close(false, refused.address());
  step(XK_Up, server.address());
  close(true, server.address());

  run.pressWithAlt(XK_Down);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.listShown(); }));
  EXPECT_EQ(server.address(), box()) << "opening the list chose nothing";
  step(XK_Down, refused.address());
  close(false, server.address());
  connectsWithReturn(run, server);
}

namespace {

  // The highlighted row of a list of rows equally high, from its pixels:
  // -1 when none is.
  int highlightedRow(const zortest::Image& list, int rows) {
    int first = -1, last = -1;
    for (int y = 0; y < list.height(); y++) {
      const zortest::Rgba& p = list.at(5, y);
      if (p.b > 150 && p.r < 120 && p.g < 120) {
        if (first < 0) first = y;
        last = y;
      }
    }
    // The rows lie inside the list's frame and margin of four pixels.
    return first < 0 ? -1 : ((first + last) / 2 - 4) * rows / (list.height() - 8);
  }

  const char* const encryptions[] = {"Let Zor Server choose", "Always maximum", "Always on",
                                     "Prefer on", "Prefer off"};

}

// The encryption choice takes no text: keys step it, within its ends, and
// its list opens with the item it shows highlighted, stepping there within
// its ends too.
TEST(NewConnDlg, TheEncryptionChoiceTakesNoTextAndItsListOpensAtTheItemShown) {
  zortest::ScratchDir home("zorE2eHome");
  NewConn run(home);
  ASSERT_NE(None, run.window);
  run.screen.focus(run.window);
  auto shows = [&](int item) {
    return e2e::pollUntil([&] { return run.value("lyt1.enc", "valuestr") == encryptions[item]; })
           ? ""
           : run.value("lyt1.enc", "valuestr");
  };
  // Past the server box's arrow.
  run.press(XK_Tab);
  run.press(XK_Tab);
  run.screen.type("bogus");
  run.press(XK_BackSpace);
  run.press(XK_Down);
  run.press(XK_Down);
  EXPECT_EQ("", shows(2));
  // The ends hold: Down after End and Up after Home step back inwards.
  for (unsigned long end : {XK_End, XK_Home}) {
    bool last = end == XK_End;
    run.press(end);
    EXPECT_EQ("", shows(last ? 4 : 0));
    run.press(last ? XK_Down : XK_Up);
    run.press(last ? XK_Up : XK_Down);
    EXPECT_EQ("", shows(last ? 3 : 1));
  }
  run.press(XK_Down);
  EXPECT_EQ("", shows(2));

  std::vector<Window> before = run.screen.mappedTopLevels();
  auto highlightOnceOpen = [&](int row) {
    Window list = run.screen.newTopLevel(before);
    EXPECT_NE(None, list);
    zortest::Image shot;
    EXPECT_TRUE(e2e::pollUntil([&] {
      shot = run.screen.grab(list);
      return !shot.empty() && highlightedRow(shot, 5) == row;
    })) << highlightedRow(shot, 5);
    return shot;
  };
  run.pressWithAlt(XK_Down);
  zortest::Image opened = highlightOnceOpen(2);
  if (!opened.empty()) zortest::savePng(opened, e2e::buildPath("tests/e2e/newconndlg-encryption-list.png"));
  EXPECT_EQ(encryptions[2], run.value("lyt1.enc", "valuestr"));
  run.press(XK_Down);
  run.press(XK_Down);
  highlightOnceOpen(4);
  run.press(XK_Down);
  run.press(XK_Return);
  EXPECT_EQ("", shows(4)) << "Down on the last item stays there";
  ASSERT_TRUE(e2e::pollUntil([&] { return run.screen.mappedTopLevels() == before; }));

  // Space on the arrow opens it again; Escape leaves the choice.
  run.press(XK_space);
  highlightOnceOpen(4);
  run.press(XK_Up);
  highlightOnceOpen(3);
  run.press(XK_Escape);
  ASSERT_TRUE(e2e::pollUntil([&] { return run.screen.mappedTopLevels() == before; }));
  EXPECT_EQ(encryptions[4], run.value("lyt1.enc", "valuestr"));

  // From the server box, a click on the choice's text gives it the keys.
  run.pointAt("lyt1.server");
  run.click();
  run.pointAt("lyt1.enc");
  run.click();
  run.press(XK_Up);
  EXPECT_EQ("", shows(3));
  EXPECT_EQ("", run.value("lyt1.server", "value"));
}

namespace {

  // A plain window of another program, at (x, y) on the screen, counting
  // the presses and releases that reach it.
  struct OtherProgram {
    OtherProgram(const std::string& on, int x, int y) : display(XOpenDisplay(on.c_str())) {
      if (!display) throw std::runtime_error("cannot open display " + on);
      window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 40, 40, 0, 0, 0);
      XSetWindowAttributes a;
      a.override_redirect = True;
      XChangeWindowAttributes(display, window, CWOverrideRedirect, &a);
      XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask);
      XMapWindow(display, window);
      XSync(display, False);
    }
    ~OtherProgram() { XCloseDisplay(display); }
    // The presses and releases so far, in order.
    std::vector<int> buttons() {
      while (XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
        seen.push_back(e.type);
      }
      return seen;
    }
    Display* display;
    Window window;
    std::vector<int> seen;
  };

}

// Typing opens the search list, which holds the pointer: a click outside
// it closes it and acts, once, where it lands: in another program's
// window, in the server box (the cursor goes there), on Options and on
// Connect.
TEST(NewConnDlg, AClickOutsideTheSearchListClosesItAndActsOnceWhereItLands) {
  zortest::ScratchDir home("zorE2eHome");
  Server server;
  NewConn run(home);
  ASSERT_NE(None, run.window);
  run.screen.focus(run.window);
  auto search = [&](const std::string& text) {
    run.screen.type(text);
    EXPECT_TRUE(e2e::pollUntil([&] { return run.listShown(); }));
  };
  auto closed = [&] { return e2e::pollUntil([&] { return !run.listShown(); }); };

  OtherProgram other(e2e::display(), 0, 0);
  search("a");
  run.screen.moveTo(other.window, 20, 20);
  run.click();
  EXPECT_TRUE(closed());
  EXPECT_TRUE(e2e::pollUntil([&] { return other.buttons().size() >= 2; }));
  EXPECT_EQ((std::vector<int>{ButtonPress, ButtonRelease}), other.buttons());

  // A text as wide as the box: the click in its middle puts the cursor
  // inside it.
  std::string wide(60, 'a');
  search(wide);
  run.pointAt("lyt1.server");
  run.click();
  EXPECT_TRUE(closed());
  run.screen.type("Z");
  ASSERT_TRUE(e2e::pollUntil([&] { return run.value("lyt1.server", "value").find('Z') != std::string::npos; }));
  std::string value = run.value("lyt1.server", "value");
  EXPECT_EQ(wide.size() + 2, value.size());
  EXPECT_LT(value.find('Z'), wide.size()) << value;
  EXPECT_TRUE(e2e::pollUntil([&] { return run.listShown(); }));

  run.pointAt("lyt1.btnLyt.options");
  run.click();
  EXPECT_TRUE(closed());
  ASSERT_TRUE(e2e::pollUntil([&] { return run.client->command("dialogs").find(" options\n") != std::string::npos; }));
  ASSERT_EQ("1\n", run.client->command("click options.main.buttons.cancel"));
  ASSERT_TRUE(e2e::pollUntil([&] { return e2e::stateValue(*run.client, "options", "shown") == "0"; }));

  // Back in the box, Ctrl+A selects the whole text, which the address
  // replaces.
  run.screen.focus(run.window);
  run.pointAt("lyt1.server");
  run.click();
  run.screen.key(XK_Control_L, true);
  run.press(XK_a);
  run.screen.key(XK_Control_L, false);
  search(server.address());
  ASSERT_EQ(server.address(), run.value("lyt1.server", "value"));
  run.pointAt("lyt1.btnLyt.connect");
  run.click();
  EXPECT_TRUE(e2e::pollUntil([&] {
    return run.screen.findDesktopWindow("NewConn", width, height) != None;
  }));
  server.hangUp();
  EXPECT_EQ(0, run.viewer.process.finish());
}

// Under a window manager, a click on the close button of the window's
// title bar with the search list open closes the list and the window, and
// the program ends.
TEST(NewConnDlg, TheTitleBarsCloseButtonWorksWithTheSearchListOpen) {
  zortest::Xvfb xvfb;
  zortest::RealWindowManager wm(xvfb.display());
  zortest::ScratchDir home("zorE2eHome");
  NewConn run(home, {}, xvfb.display());
  ASSERT_NE(None, run.window);
  std::vector<unsigned long> frame;
  ASSERT_TRUE(e2e::pollUntil([&] {
    frame = run.screen.cardinals(run.window, "_NET_FRAME_EXTENTS");
    return frame.size() == 4 && frame[2] > 0;
  }));
  run.screen.focus(run.window);
  run.screen.type("a");
  ASSERT_TRUE(e2e::pollUntil([&] { return run.listShown(); }));

  XWindowAttributes a;
  XGetWindowAttributes(run.screen.display(), run.window, &a);
  std::pair<int, int> at = run.screen.toRoot(run.window, 0, 0);
  // The close button is the title bar's last, at its right end.
  int half = static_cast<int>(frame[2]) / 2;
  run.screen.moveTo(DefaultRootWindow(run.screen.display()),
                    at.first + a.width + static_cast<int>(frame[1]) - half, at.second - half);
  run.click();
  std::optional<int> status = run.viewer.process.finishWithin(zortest::kEventDeadline.count());
  EXPECT_EQ(std::optional<int>(0), status);
}
