// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXFullScreenManager.h"

#include "lib1/plat/Configuration.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/FakeWindowManager.h"

using txtest::inChild;
using txtest::placement;

namespace {

bool isOverrideRedirect(TXWindow& window)
{
  // The query is a round trip, so the server has handled the requests sent before it.
  XWindowAttributes attrs;
  XGetWindowAttributes(toolkitDisplay, window.xWindow, &attrs);
  return attrs.override_redirect;
}

} // namespace

TEST(TXFullScreenManager, WithoutWindowManagerCoversTheScreen)
{
  inChild([] {
    TXWindow window(100, 100);
    window.setWMProperties("full", nullptr);
    window.map();
    tx::TXFullScreenManager manager(&window, nullptr);
    EXPECT_FALSE(manager.useWmState);
    manager.setNormalRect(rfb::Rect(10, 20, 310, 220));
    EXPECT_EQ(placement(window.xWindow), rfb::Rect(10, 20, 310, 220));

    // Without a window manager's support, a switch that isn't forced (second argument false) is
    // refused and the state stays as it was.
    manager.setFullScreen(true, false);
    EXPECT_FALSE(manager.fullScreen);
    manager.setFullScreen(true, true);
    EXPECT_TRUE(manager.fullScreen);
    EXPECT_TRUE(isOverrideRedirect(window));
    EXPECT_EQ(placement(window.xWindow), rfb::Rect(0, 0, 1024, 768));

    // Leaving full screen needs no force. It also gives up override-redirect and returns to the
    // rectangle set by setNormalRect.
    manager.setFullScreen(false, false);
    EXPECT_FALSE(isOverrideRedirect(window));
    EXPECT_EQ(placement(window.xWindow), rfb::Rect(10, 20, 310, 220));

    // Repeats do nothing: a forced one after a switch, and a move alone.
    XMoveWindow(toolkitDisplay, window.xWindow, 50, 60);
    // The window is now 300x200 at (50, 60). The new normal rectangle has the same size and
    // differs only in position, so the window stays at (50, 60, 350, 260).
    manager.setFullScreen(false, true);
    manager.setNormalRect(rfb::Rect(30, 30, 330, 230));
    EXPECT_EQ(placement(window.xWindow), rfb::Rect(50, 60, 350, 260));
  });
}

TEST(TXFullScreenManager, WithWindowManagerAsksForTheState)
{
  inChild([] {
    // Announcing both atoms is what makes the manager choose the window manager's way below.
    zortest::FakeWindowManager wm(DisplayString(toolkitDisplay),
                                  {"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"});
    TXWindow window(100, 100);
    window.setWMProperties("full", nullptr);
    window.map();
    tx::TXFullScreenManager manager(&window, nullptr);
    ASSERT_TRUE(manager.useWmState);

    manager.setFullScreen(true, true);
    // The sync gets the request to the server before the fake window manager collects its
    // messages.
    XSync(toolkitDisplay, False);
    auto added = wm.collect("_NET_WM_STATE");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].window, window.xWindow);
    // In a _NET_WM_STATE message the first value is the action, 1 to add and 0 to remove, and the
    // second is the state's atom.
    EXPECT_EQ(added[0].data[0], 1);
    EXPECT_EQ(static_cast<Atom>(added[0].data[1]), atomNetWmStateFullscreen());
    EXPECT_FALSE(isOverrideRedirect(window));

    manager.setFullScreen(false, false);
    // The repeat must send nothing, hence exactly one removal below.
    manager.setFullScreen(false, false);
    XSync(toolkitDisplay, False);
    auto removed = wm.collect("_NET_WM_STATE");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].data[0], 0);

    plat::Configuration::global()->set("FullScreenHint", "0", 100);
    tx::TXFullScreenManager withoutHint(&window, nullptr);
    EXPECT_FALSE(withoutHint.useWmState);
  });
}
