// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXViewport.h"

#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <vector>

using txtest::inChild;

namespace {

// The viewport's scrollbars are its second and third child windows.
std::vector<bool> scrollbarsMapped(TXViewport& viewport)
{
  XSync(toolkitDisplay, False);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(toolkitDisplay, viewport.xWindow, &root, &parent, &children, &count);
  std::vector<bool> mapped;
  // XQueryTree lists children from the bottom of the stacking order up, so index 0 is the
  // viewport's first child. Any further child would lengthen the result and fail the comparisons.
  for (unsigned int i = 1; i < count; i++) {
    XWindowAttributes attrs;
    XGetWindowAttributes(toolkitDisplay, children[i], &attrs);
    // A mapped window under an unmapped parent is IsUnviewable, which counts as mapped here, so
    // the viewport itself need not be shown.
    mapped.push_back(attrs.map_state != IsUnmapped);
  }
  XFree(children);
  return mapped;
}

rfb::Point childPosition(TXWindow& child)
{
  return txtest::placement(child.xWindow).tl;
}

struct Positions : TXScrollbarCallback {
  void scrollbarPos(int x, int y, TXScrollbar*) override { seen.push_back(rfb::Point(x, y)); }
  std::vector<rfb::Point> seen;
};

// XButtonEvent and XMotionEvent share their layout up to the state field, so filling in xbutton
// serves for motion too.
XEvent pointerEvent(int type, int x, int y)
{
  XEvent e{};
  e.xbutton.type = type;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.state = type == MotionNotify ? Button1Mask : 0;
  return e;
}

} // namespace

TEST(TXViewport, ScrollbarsAppearOnlyForALargerChild)
{
  inChild([] {
    struct Case { int vw, vh, cw, ch; bool shown; rfb::Point position; };
    // Scrollbars are 15 pixels thick and come as a pair. A child one pixel too wide brings up
    // both, which leaves 135 pixels of height and centres it at (135 - 100) / 2 = 17. A 15 x 15
    // viewport has no room beside the bars and shows none.
    const Case cases[] = {
      {200, 150, 201, 100, true, rfb::Point(0, 17)},
      {200, 150, 100, 50, false, rfb::Point(50, 50)},
      {15, 15, 300, 300, false, rfb::Point(0, 0)},
    };
    for (const Case& c : cases) {
      TXViewport viewport(c.vw, c.vh);
      TXWindow child(c.cw, c.ch);
      viewport.setChild(&child);
      EXPECT_EQ(scrollbarsMapped(viewport), (std::vector<bool>{c.shown, c.shown})) << c.cw;
      EXPECT_EQ(childPosition(child), c.position) << c.cw;
    }

    TXViewport viewport(200, 150);
    TXWindow child(400, 300);
    viewport.setChild(&child);
    // The bars leave 185 x 135 pixels visible, so x stops at 185 - 400 = -215, while -50 is within
    // range.
    EXPECT_TRUE(viewport.setOffset(-1000, -50));
    EXPECT_EQ(childPosition(child), rfb::Point(-215, -50));
    EXPECT_FALSE(viewport.setOffset(-215, -50));
    // Without the bars 200 pixels are visible, so the limit becomes 200 - 400 = -200 and the child
    // moves back to it.
    viewport.setBumpScroll(true);
    EXPECT_EQ(scrollbarsMapped(viewport), (std::vector<bool>{false, false}));
    EXPECT_EQ(childPosition(child), rfb::Point(-200, -50));
  });
}

TEST(TXViewport, ChildOutlivesTheViewport)
{
  inChild([] {
    // X destroys a window's children together with it, so the viewport must give up the child's
    // window before its own goes.
    TXWindow child(300, 300);
    {
      TXViewport viewport(100, 100);
      viewport.setChild(&child);
    }
    // Its X window must still exist: destroying it would otherwise be a
    // fatal X error.
    XWindowAttributes attrs;
    XSync(toolkitDisplay, False);
    EXPECT_TRUE(XGetWindowAttributes(toolkitDisplay, child.xWindow, &attrs));
  });
}

TEST(TXViewport, BumpScrollingStepsOnTheTimer)
{
  inChild([] {
    plat::TimerManager timers;
    TXViewport viewport(200, 150);
    TXWindow child(300, 150);
    viewport.setChild(&child);
    viewport.setBumpScroll(true);

    // 199 is the last column of the 200-pixel width; 70 is well clear of the top and bottom edges.
    XMotionEvent edge{};
    edge.x_root = 199;
    edge.y_root = 70;
    EXPECT_TRUE(viewport.bumpScrollEvent(&edge));
    EXPECT_EQ(viewport.xOffset, -20);
    int next = timers.msUntilNext();
    EXPECT_GT(next, 0);
    EXPECT_LE(next, 25);

    // Each expiry moves 20 pixels until the child's right edge shows.
    std::vector<int> offsets;
    // msUntilNext() is negative once no timer is pending, which ends the loop.
    while ((next = timers.msUntilNext()) >= 0) {
      plat::sleepMs(next);
      if (timers.processTimers() == 0)
        offsets.push_back(viewport.xOffset);
    }
    // The event itself moved to -20. Four expiries reach 200 - 300 = -100; the fifth finds nothing
    // left to move and stops the timer.
    EXPECT_EQ(offsets, (std::vector<int>{-40, -60, -80, -100, -100}));
    EXPECT_EQ(childPosition(child), rfb::Point(-100, 0));

    // Back at the left edge it scrolls again; leaving the edge stops it.
    edge.x_root = 0;
    EXPECT_TRUE(viewport.bumpScrollEvent(&edge));
    EXPECT_EQ(viewport.xOffset, -80);
    edge.x_root = 100;
    EXPECT_FALSE(viewport.bumpScrollEvent(&edge));
    EXPECT_EQ(timers.msUntilNext(), -1);
  });
}

TEST(TXScrollbar, PagesOnTheTroughAndDragsTheThumb)
{
  inChild([] {
    TXWindow parent(200, 200);
    Positions positions;
    TXScrollbar bar(100, 15, false, &positions, &parent);
    bar.set(400, 0, 100, 0);
    auto send = [&bar](XEvent e) {
      e.xany.window = bar.xWindow;
      XSendEvent(toolkitDisplay, bar.xWindow, False, 0, &e);
      txtest::pump();
    };
    // The thumb covers pixels 0 to 24 at first, so a press at 60 hits the trough and pages by the
    // visible length, 100.
    send(pointerEvent(ButtonPress, 60, 5));
    // The thumb now covers pixels 25 to 49; dragging it 10 pixels moves
    // (400 x 10 + 50) / 100 = 40 units.
    send(pointerEvent(ButtonPress, 30, 5));
    send(pointerEvent(MotionNotify, 40, 5));
    send(pointerEvent(ButtonRelease, 40, 5));
    EXPECT_EQ(positions.seen, (std::vector<rfb::Point>{rfb::Point(100, 0), rfb::Point(100, 0),
                                                     rfb::Point(140, 0), rfb::Point(140, 0)}));
    // The start is limited to 400 - 100 = 300, so that the visible part ends at the limit.
    bar.set(400, 390, 100, 0);
    EXPECT_EQ(bar.start[0], 300);
  });
}
