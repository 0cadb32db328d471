/*
 * Checks when a scroll view shows its bars, how far it scrolls and how it maps repaints and
 * painting between child and host. View shows the scroll view in a host first and gives it the
 * child afterwards, so the bars are worked out for a view already on display. A TimerManager is
 * declared before the views in the tests, and so outlives them and their scrollbars.
 */
#include "lib2/wvw/WScrollView.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/wvw/Style.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  // A 100x100 view around a child of the given size.
  struct View {
    explicit View(rfb::Point size) {
      child.setSize(size.x, size.y);
      view.setSize(100, 100);
      host.show(&view);
      view.setChild(&child);
    }
    bool bars(bool h, bool v) {
      return view.getHorizontalBar()->isVisible() == h && view.getVerticalBar()->isVisible() == v;
    }
    wvwtest::Host host;
    wvwtest::Patch child;
    wvw::WScrollView view{10};
  };

}

TEST(WScrollView, BarsShowOnlyWhereTheChildDoesNotFit) {
  plat::TimerManager timers;
  View fits(rfb::Point(100, 100));
  EXPECT_TRUE(fits.bars(false, false));
  EXPECT_EQ(fits.view.getVisibleSize(), rfb::Point(100, 100));

  // The child is 10 too wide, so the horizontal bar appears. Its 16 pixels leave 84 of the height,
  // too little for 100, so the vertical bar follows. The scroll ranges are 100 - 84 = 16 and 110 -
  // 84 = 26.
  View wider(rfb::Point(110, 100));
  EXPECT_TRUE(wider.bars(true, true));
  EXPECT_EQ(wider.view.getVisibleSize(), rfb::Point(84, 84));
  EXPECT_EQ(wider.view.getVerticalBar()->getSlider()->getMaximum().y, 16);
  EXPECT_EQ(wider.view.getHorizontalBar()->getSlider()->getMaximum().x, 26);

  View tall(rfb::Point(50, 300));
  EXPECT_TRUE(tall.bars(false, true));
  // The position is held at 300 - 100 = 200. When the view grows to 150 it drops to 300 - 150 =
  // 150, and to 0 once the child fits.
  tall.view.scrollTo(rfb::Point(0, 1000));
  EXPECT_EQ(tall.view.getVisibleRect(), rfb::Rect(0, 200, 84, 300));
  tall.view.setSize(100, 150);
  EXPECT_EQ(tall.view.getVisibleRect(), rfb::Rect(0, 150, 84, 300)) << "the end stays at the edge";
  tall.child.setSize(50, 80);
  EXPECT_TRUE(tall.bars(false, false));
  EXPECT_EQ(tall.view.getVisibleRect().tl, rfb::Point(0, 0));
}

TEST(WScrollView, TheChildsRepaintsReachTheHostMovedByTheScrollPosition) {
  plat::TimerManager timers;
  View v(rfb::Point(50, 300));
  v.view.scrollTo(rfb::Point(0, 100));
  v.host.damage.clear();
  // Scrolled by 100, the child's rows 110 to 120 appear at 10 to 20. The later repaint of rows 10
  // to 20 lies above the visible part and causes no damage.
  v.child.invalidateRegion(rfb::Region(rfb::Rect(0, 110, 10, 120)));
  EXPECT_EQ(wvwtest::bounds(v.host.damage), rfb::Rect(0, 10, 10, 20));
  v.host.damage.clear();
  v.child.invalidateRegion(rfb::Region(rfb::Rect(0, 10, 10, 20)));
  EXPECT_EQ(v.host.damage.numRects(), 0) << "scrolled out of view";
}

TEST(WScrollView, TheWheelScrollsAQuarterOfTheHeight) {
  plat::TimerManager timers;
  View v(rfb::Point(50, 300));
  // Mask 16 is the wheel turned down and 8 the wheel turned up; the mask of 0 between them ends
  // the first turn. A quarter of 100 is 25.
  v.view.pointerEvent(rfb::Point(20, 20), 16);
  v.view.pointerEvent(rfb::Point(20, 20), 0);
  EXPECT_EQ(v.view.getVerticalBar()->getPosition(), 25);
  v.view.pointerEvent(rfb::Point(20, 20), 8);
  EXPECT_EQ(v.view.getVerticalBar()->getPosition(), 0);
}

TEST(WScrollView, TheCornerBetweenTwoBarsTakesTheBackground) {
  plat::TimerManager timers;
  View v(rfb::Point(300, 300));
  ASSERT_TRUE(v.bars(true, true));
  // The canvas starts black, so a corner pixel the view left unpainted would show. The corner runs
  // from 84 to 99 both ways.
  wvwtest::Canvas shown(100, 100, wvw::Colour::black);
  shown.paint(&v.view);
  wvw::Colour background = v.view.getStyle()->background;
  EXPECT_EQ(background, shown.at(84, 84));
  EXPECT_EQ(background, shown.at(99, 99));
  EXPECT_EQ(wvw::Colour::red, shown.at(83, 83)) << "the child up to the bars";
}
