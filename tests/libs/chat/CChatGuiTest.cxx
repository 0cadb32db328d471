// The chat input bar over a shown session window under Xvfb: the server's
// wishes as the module passes them on, the user's keys and clicks through
// XTest, what shows checked by pixels and window geometry.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "libs/chat/CChatGui.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/mui/MuAutoHider.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/tx/MuBackends.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/tx/TXDialog.h"
#include "lib2/tx/TXUtil.h"
#include "libs/chat/CChatExtension.h"
#include "libs/chat/CChatWindow.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/tx/CDesktopX11.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/keysym.h>

#include <string>

using txtest::runUntil;

namespace {

// A shown session window of 800 x 600 without a connection, and the bar's
// owner for it.
struct Bar {
  Bar() {
    mui::MuiWvw::get();
    mui::installBackends();
    session.setDesktopSize(nullptr, rfb::Point(800, 600));
    session.applyDesktopSize();
    desktop.show();
    EXPECT_TRUE(runUntil([this] { return viewable(top()->xWindow); }));
    user.focus(top()->xWindow);
    user.moveTo(top()->xWindow, 20, 20);
    txtest::pump();
  }
  TXWindow* top() { return desktop.getTopLevelWindow(); }
  tx::TXDialog* panel() { return static_cast<tx::TXDialog*>(gui.getFocusWindow()); }
  static bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(toolkitDisplay, w, &a) && a.map_state == IsViewable;
  }
  mui::MuAutoHider* hider() { return gui.window->hider.get(); }
  // The panel's place in the session window.
  rfb::Rect place() {
    XSync(toolkitDisplay, False);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(toolkitDisplay, panel()->xWindow, top()->xWindow, 0, 0, &x, &y, &child);
    XWindowAttributes a;
    XGetWindowAttributes(toolkitDisplay, panel()->xWindow, &a);
    return rfb::Rect(x, y, x + a.width, y + a.height);
  }
  // Waits for the slide to end with the panel's top at y.
  bool settlesAt(int y) {
    return runUntil([&] { return place().tl.y == y; });
  }
  Window focused() {
    XSync(toolkitDisplay, False);
    Window w;
    int revert;
    XGetInputFocus(toolkitDisplay, &w, &revert);
    return w;
  }
  void press(unsigned long k) {
    user.keysym(k, true);
    user.keysym(k, false);
    txtest::pump();
  }
  void clickAt(Window w, int x, int y) {
    user.moveTo(w, x, y);
    txtest::pump();
    user.click(1);
    txtest::pump();
  }
  std::string editText() { return gui.window->chat->getText().get(); }

  plat::TimerManager timers;
  vwr::CDesktopX11 desktop;
  vwr::CSession session{nullptr, &desktop, nullptr};
  chat::CChatExtension extension;
  chat::CChatGui gui{&session, &extension};
  txtest::User user;
};

} // namespace

TEST(CChatGui, BarSizesFollowPpmmAndTextFactor)
{
  struct Case { int eighths, textPixels, iconPixels; };
  // ppmm 4 and text factor 100 by default: eighths / 2, halves up.
  const Case cases[] = {{960, 480, 480}, {176, 88, 88}, {48, 24, 24}, {5, 3, 3}, {3, 2, 2}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.textPixels, chat::CChatWindow::textPixels(c.eighths)) << c.eighths;
    EXPECT_EQ(c.iconPixels, chat::CChatWindow::iconPixels(c.eighths)) << c.eighths;
  }
}

TEST(CChatGui, ServerShowsLocksInWithTheFocusAndHidesToAStrip)
{
  txtest::inChild([] {
    Bar b;
    // Flags 2: a new bar, fully in view, without the focus.
    b.gui.createWindow(true);
    ASSERT_NE(nullptr, b.panel());
    ASSERT_TRUE(runUntil([&] { return b.panel()->hasImage(); }));
    EXPECT_EQ(b.place(), rfb::Rect(160, 512, 640, 600));
    EXPECT_NE(b.focused(), b.panel()->xWindow);

    // Flags 3: slid in, locked, focused; typing goes into the edit.
    b.gui.showWindow(true);
    EXPECT_TRUE(b.settlesAt(600 - 88));
    EXPECT_EQ(b.place(), rfb::Rect(160, 512, 640, 600));
    EXPECT_TRUE(runUntil([&] { return b.focused() == b.panel()->xWindow; }));
    EXPECT_EQ(0xffffffUL, txtest::pixelAt(b.top()->xWindow, 162, 514));
    for (unsigned long k : {XK_h, XK_i}) b.press(k);
    EXPECT_EQ("hi", b.editText());
    b.panel()->repaint();
    txtest::pump();
    txtest::saveScreenshot(b.top()->xWindow, "chat-bar");
    b.press(XK_Return);
    EXPECT_EQ("", b.editText());

    // The pointer leaving a locked bar leaves it in place.
    b.user.moveTo(b.top()->xWindow, 400, 100);
    txtest::pump();
    EXPECT_EQ(b.place().tl.y, 512);

    // A click into the desktop while the server wants the bar: it stays.
    b.clickAt(b.top()->xWindow, 400, 100);
    EXPECT_EQ(b.focused(), b.panel()->xWindow);

    // Flags 2 again: the bar goes to its strip, the focus back.
    b.gui.showWindow(false);
    EXPECT_TRUE(b.settlesAt(600 - 4));
    EXPECT_EQ(b.place(), rfb::Rect(160, 596, 640, 684));
    EXPECT_NE(b.focused(), b.panel()->xWindow);

    // Still centred on the bottom edge of a resized window.
    b.top()->resize(640, 480);
    txtest::pump();
    b.gui.layoutChanged();
    EXPECT_TRUE(b.settlesAt(480 - 4));
    EXPECT_EQ(b.place().tl.x, 80);

    // Flags 0: the bar goes.
    b.gui.createWindow(false);
    EXPECT_EQ(nullptr, b.panel());
  });
}

TEST(CChatGui, AClickOnTheHiddenBarHoldsItUntilTheDesktopIsClicked)
{
  txtest::inChild([] {
    Bar b;
    // Flags 3 then 2: the bar waits as a strip.
    b.gui.createWindow(true);
    b.gui.showWindow(true);
    b.gui.showWindow(false);
    ASSERT_TRUE(runUntil([&] { return b.panel() && b.panel()->hasImage(); }));
    EXPECT_TRUE(b.settlesAt(600 - 4));

    b.clickAt(b.top()->xWindow, 400, 598);
    EXPECT_TRUE(b.gui.held);
    EXPECT_TRUE(b.settlesAt(600 - 88));
    EXPECT_TRUE(runUntil([&] { return b.focused() == b.panel()->xWindow; }));

    // The server's hide is ignored while held; the pointer may leave: once
    // the panel's leaving, which would send the bar out, has been handled,
    // it still stays in.
    b.gui.showWindow(false);
    struct Leaving : TXEventHandler {
      explicit Leaving(Window panel) : panel(panel) {}
      void handleEvent(TXWindow*, XEvent* e) override {
        seen = seen || (e->type == LeaveNotify && e->xcrossing.window == panel);
      }
      Window panel;
      bool seen = false;
    } leaving(b.panel()->xWindow);
    registerEventHandler(&leaving, true);
    b.user.moveTo(b.top()->xWindow, 400, 100);
    EXPECT_TRUE(runUntil([&] { return leaving.seen; }));
    registerEventHandler(&leaving, false);
    EXPECT_TRUE(b.hider()->isShown());
    EXPECT_EQ(b.place().tl.y, 512);

    // A click into the desktop lets go: hidden, focus back.
    b.clickAt(b.top()->xWindow, 400, 100);
    EXPECT_FALSE(b.gui.held);
    EXPECT_TRUE(b.settlesAt(600 - 4));
    EXPECT_NE(b.focused(), b.panel()->xWindow);
  });
}
