/*
 * Checks how a layout places, paints and focuses its children and how it passes the pointer on.
 * Pair builds a layout with two children, shows it in a Host and then empties the log and the
 * damage, so a test sees just what it caused itself. Pointer events go in at the layout and come
 * out in the log in the receiving child's own coordinates; repaints come out as damage on the
 * host. The tests about nesting and attaching build their layouts by hand.
 */
#include "lib2/wvw/WLayout.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::Canvas;
using wvwtest::EventLog;
using wvwtest::Host;
using wvwtest::Patch;

namespace {

  const unsigned XK_Tab = 0xff09;

  // Two 20x20 children side by side at (0, 0) and (30, 0) of a routing
  // layout, events logged by name.
  struct Pair {
    Pair() : host(&log) {
      log.name(&a, "A");
      log.name(&b, "B");
      log.name(&layout, "L");
      layout.addChildRect(&a, rfb::Rect(0, 0, 20, 20));
      layout.addChildRect(&b, rfb::Rect(30, 0, 50, 20));
      layout.setSize(50, 20);
      host.show(&layout);
      log.seen.clear();
      host.damage.clear();
    }
    // Declared first so that it exists when the host is given its address, and outlives it.
    EventLog log;
    Host host;
    wvw::WLayout layout{true};
    Patch a{wvw::Colour::red}, b{wvw::Colour::green};
  };

}

TEST(WLayout, ShrinkToFitMovesTheChildrenToTheMargin) {
  wvw::WLayout layout(true);
  Patch a, b;
  layout.addChildRect(&a, rfb::Rect(10, 10, 30, 30));
  layout.addChildRect(&b, rfb::Rect(40, 10, 50, 40));
  // The children span (10, 10) to (50, 40). Shrinking moves that box to (4, 4), so b goes to 40 -
  // 6 = 34, and adds the margin on both sides: 40 + 8 = 48 by 30 + 8 = 38.
  layout.shrinkToFit(4);
  EXPECT_EQ(layout.getChildPosition(&a), rfb::Point(4, 4));
  EXPECT_EQ(layout.getChildPosition(&b), rfb::Point(34, 4));
  EXPECT_EQ(layout.getRect(), rfb::Rect(0, 0, 48, 38));

  wvw::WLayout empty(true);
  // Without children just the margin is left, twice 3 in each direction.
  empty.shrinkToFit(3);
  EXPECT_EQ(empty.getRect(), rfb::Rect(0, 0, 6, 6));

  wvw::WLayout one(true);
  Patch c;
  one.addChildRect(&c, rfb::Rect(5, 5, 15, 15));
  // The preferred size reaches from the layout's origin to the far corner of the child, so the gap
  // of 5 before it counts.
  EXPECT_EQ(one.getPreferredSize(), rfb::Point(15, 15));
}

TEST(WLayout, AButtonHeldOnAChildKeepsThePointerThere) {
  Pair p;
  p.log.only = {"button", "pointerLeave", "pointerMove"};
  p.layout.pointerEvent(rfb::Point(5, 5), 1);
  // x = 35 lies over B, but A took the press and gets the move, in A's coordinates. At the release
  // B gets the pointer, at 36 - 30 = 6.
  p.layout.pointerEvent(rfb::Point(35, 5), 1);
  p.layout.pointerEvent(rfb::Point(36, 6), 0);
  EXPECT_EQ(p.log.seen, (std::vector<std::string>{
    "A pointerMove 5,5", "A buttonDown 0", "A pointerMove 35,5", "A pointerLeave",
    "B pointerMove 6,6"}));
  EXPECT_EQ(p.b.getButtonMask(), 0);

  p.log.seen.clear();
  p.layout.pointerEvent(rfb::Point(5, 5), 0);
  EXPECT_EQ(p.log.seen, (std::vector<std::string>{"B pointerLeave", "A pointerMove 5,5"}));
}

TEST(WLayout, TheLaterOfOverlappingChildrenGetsThePointerAndPaintsOnTop) {
  Pair p;
  // B now covers 10 to 30 and overlaps A from 10 to 20, so x = 15 is in both and becomes 15 - 10 =
  // 5 for B.
  p.layout.setChildRect(&p.b, rfb::Rect(10, 0, 30, 20));
  p.log.only = {"pointerMove"};
  p.layout.pointerEvent(rfb::Point(15, 5), 0);
  EXPECT_EQ(p.log.seen, std::vector<std::string>{"B pointerMove 5,5"});
  Canvas canvas(50, 20);
  canvas.paint(&p.layout);
  EXPECT_EQ(canvas.at(15, 5), wvw::Colour::green);
  EXPECT_EQ(canvas.at(5, 5), wvw::Colour::red);
  EXPECT_EQ(canvas.at(40, 5), wvw::Colour::white);
}

TEST(WLayout, PaintingClipsEachChildToTheBuffer) {
  Pair p;
  Canvas canvas(50, 20);
  rfb::FullFramePixelBuffer view(canvas, rfb::Rect(10, 0, 35, 20));
  // The view covers columns 10 to 34 of the canvas; moving its origin by 10 makes layout and
  // canvas coordinates agree. A also reaches over column 9 and B over column 35, so white there
  // shows that neither painted outside the view.
  view.moveOrigin(rfb::Point(10, 0));
  p.layout.paint(&view);
  EXPECT_EQ(canvas.at(9, 5), wvw::Colour::white);
  EXPECT_EQ(canvas.at(10, 5), wvw::Colour::red);
  EXPECT_EQ(canvas.at(34, 5), wvw::Colour::green);
  EXPECT_EQ(canvas.at(35, 5), wvw::Colour::white);
}

TEST(WLayout, TabLeavesANestedContainerAndWrapsAtTheTop) {
  wvw::WLayout top(true), inner(true);
  Patch a, b, c;
  top.addChild(&a);
  top.addChild(&inner);
  inner.addChild(&b);
  top.addChild(&c);
  Host host;
  host.show(&top);
  ASSERT_TRUE(a.hasFocus());
  top.keyPress(XK_Tab, true);
  EXPECT_TRUE(b.hasFocus());
  EXPECT_TRUE(inner.hasFocus());
  top.keyPress(XK_Tab, true);
  EXPECT_TRUE(c.hasFocus());
  EXPECT_FALSE(b.hasFocus());
  top.keyPress(XK_Tab, true);
  EXPECT_TRUE(a.hasFocus());
  // 0xffe1 is Shift, held to turn Tab backwards: from a it wraps to c, then enters inner from its
  // end.
  host.keys = {0xffe1};
  top.keyPress(XK_Tab, true);
  EXPECT_TRUE(c.hasFocus());
  top.keyPress(XK_Tab, true);
  EXPECT_TRUE(b.hasFocus()) << "entering backwards focuses the last child";
}

TEST(WLayout, TheFocusMovesOnWhenItsChildCannotKeepIt) {
  Pair p;
  ASSERT_TRUE(p.a.hasFocus());
  p.a.setVisible(false);
  EXPECT_TRUE(p.b.hasFocus());
  EXPECT_EQ(wvwtest::bounds(p.host.damage), rfb::Rect(0, 0, 20, 20));

  p.a.setVisible(true);
  p.layout.removeChild(&p.b);
  EXPECT_TRUE(p.a.hasFocus());
  EXPECT_EQ(p.b.getParent(), nullptr);

  p.a.focusable = false;
  // With no child left to take the focus, focusNext reports true and the layout ends up without a
  // focus child.
  EXPECT_TRUE(p.layout.focusNext()) << "the only focusable child gave it up";
  EXPECT_EQ(p.layout.getFocusChild(), nullptr);
}

TEST(WLayout, ChildrenAreAttachedExactlyWhileTheLayoutIs) {
  wvw::WLayout layout(true);
  Patch a;
  layout.addChildRect(&a, rfb::Rect(0, 0, 5, 5));
  EXPECT_EQ(a.getParent(), nullptr);
  Host host;
  host.show(&layout);
  EXPECT_EQ(a.getParent(), &layout);
  host.damage.clear();
  layout.moveChild(&a, rfb::Point(10, 10));
  // The move damages the old place, (0, 0, 5, 5), and the new one, (10, 10, 15, 15); the bounds
  // span both.
  EXPECT_EQ(wvwtest::bounds(host.damage), rfb::Rect(0, 0, 15, 15));
  layout.detach();
  EXPECT_EQ(a.getParent(), nullptr);
}
