// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/WindowManager.h"

#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/FakeWindowManager.h"
#include "tests/support/LogCapture.h"

#include <X11/Xatom.h>

using txtest::inChild;
using zortest::LogCapture;

// The whole sequence runs in one child: no window manager, then a fake one, then one whose check
// window is broken.
TEST(WindowManager, FoundThroughItsCheckWindow)
{
  inChild([] {
    EXPECT_EQ(wmIsRunning(), 0u);
    EXPECT_FALSE(wmSupports(atomNetWmStateFullscreen()));
    {
      // The fake announces these two atoms alone, which makes the "above" state the negative case
      // further down.
      zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"});
      EXPECT_EQ(wmIsRunning(), wm.checkWindow());
      EXPECT_TRUE(wmPresent());
      EXPECT_TRUE(wmSupports(atomNetWmStateFullscreen()));
      EXPECT_FALSE(wmSupports(atomNetWmStateAbove()));
      wm.breakCheckWindow();
      EXPECT_EQ(wmIsRunning(), 0u);
    }

    // A check window that no longer exists is caught and means none.
    txtest::Peer peer;
    // An unsigned long because Xlib reads format 32 property data as longs, even where a long has
    // 64 bits.
    unsigned long gone = 0x7ffff0;
    XChangeProperty(peer.display, DefaultRootWindow(peer.display), atomNetSupportingWmCheck(),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&gone), 1);
    // The property must have reached the server before the toolkit asks for it over its own
    // connection.
    XSync(peer.display, False);
    LogCapture capture("TXUtil");
    EXPECT_EQ(wmIsRunning(), 0u);
    // X error 3 is BadWindow.
    EXPECT_EQ(capture.count("Caught X error 3"), 1);
  });
}

TEST(WindowManager, WorkAreaOfTheCurrentDesktop)
{
  inChild([] {
    EXPECT_EQ(getWorkArea(), rfb::Rect(0, 0, 1024, 768));
    zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {});
    // Four values per desktop: x, y, width, height. Desktop 1 takes the second four, so its far
    // corner is 10 + 500 = 510 and 20 + 400 = 420.
    wm.setCardinals("_NET_WORKAREA", {0, 0, 1024, 768, 10, 20, 500, 400});
    EXPECT_EQ(getWorkArea(), rfb::Rect(0, 0, 1024, 768));
    wm.setCardinals("_NET_CURRENT_DESKTOP", {1});
    EXPECT_EQ(getWorkArea(), rfb::Rect(10, 20, 510, 420));
    // Desktop 2 would need values 8 to 11, but the list ends at 7.
    wm.setCardinals("_NET_CURRENT_DESKTOP", {2});
    EXPECT_EQ(getWorkArea(), rfb::Rect(0, 0, 1024, 768));
  });
}
