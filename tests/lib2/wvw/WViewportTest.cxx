/*
 * Checks when a viewport shows its scrollbars and how far it scrolls. Sizes and offsets go in
 * through the viewport or as pointer events on it, and the results are read from the bars, the
 * content's rectangle and the offsets the child was told.
 */
#include "lib2/wvw/WViewport.h"

#include "lib1/plat/TimerManager.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  struct Child : wvw::WViewportChild {
    void scrollTo(const rfb::Point& p) override { told.push_back(p); }
    std::vector<rfb::Point> told;
  };

  struct Port {
    Port() {
      port.setViewportChild(&child);
      port.setContent(&content);
      port.setSize(100, 200);
      host.show(&port);
    }
    // Declared first so that it is there before the widgets and outlives them.
    plat::TimerManager timers;
    wvwtest::Host host;
    Child child;
    wvwtest::Patch content;
    wvw::WViewport port;
  };

}

TEST(WViewport, BarsFollowTheVirtualSize) {
  Port p;
  p.port.setSize(100, 100);
  p.port.setContentSize(rfb::Point(100, 110));
  EXPECT_TRUE(p.port.getVerticalBar()->isVisible());
  // The vertical bar takes 16 of the 100 columns, so content 100 wide no longer fits in 84 and
  // needs this bar too. That leaves 84 rows, hence the maximum of 110 - 84 = 26 below.
  EXPECT_TRUE(p.port.getHorizontalBar()->isVisible());
  EXPECT_EQ(p.port.getVerticalBar()->getSlider()->getMaximum().y, 26);
  EXPECT_EQ(p.port.getChildRect(&p.content), rfb::Rect(0, 0, 84, 84));

  p.port.scrollTo(rfb::Point(500, 500));
  EXPECT_EQ(p.port.getScrollOffset(), rfb::Point(16, 26));
  EXPECT_EQ(p.child.told.back(), rfb::Point(16, 26));
  p.port.setContentSize(rfb::Point(50, 50));
  EXPECT_FALSE(p.port.getVerticalBar()->isVisible());
  EXPECT_FALSE(p.port.getHorizontalBar()->isVisible());
  EXPECT_EQ(p.child.told.back(), rfb::Point(0, 0));
  size_t told = p.child.told.size();
  p.port.setContentSize(rfb::Point(50, 50));
  EXPECT_EQ(p.child.told.size(), told) << "the same size lays nothing out";
}

TEST(WViewport, AClickInTheTrackGoesByTheWholeContent) {
  Port p;
  p.port.setContentSize(rfb::Point(50, 1000));
  wvw::WScrollbar* bar = p.port.getVerticalBar();
  EXPECT_EQ(bar->getSlider()->getMaximum().y, 800);
  EXPECT_EQ(bar->getSlider()->getPageSize().y, 1000);
  p.port.pointerEvent(rfb::Point(92, 150), 1);
  p.port.pointerEvent(rfb::Point(92, 150), 0);
  // One page of 1000 from offset 0 is cut to the maximum of 800.
  EXPECT_EQ(p.port.getScrollOffset().y, 800);
}
