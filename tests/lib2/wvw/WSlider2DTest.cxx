/*
 * Checks a slider's thumb, its clicks and drags, and its rounding. The slider sits in a wider
 * layout that receives the pointer events, so a drag can go on past the slider's own edge. With
 * maximum 90 and page 10 the range is 100 units over 200 pixels, or 2 pixels a unit, which gives
 * the numbers below.
 */
#include "lib2/wvw/WSlider2D.h"

#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  // A 200x20 slider with maximum (90, 0) and page (10, 1).
  struct Slider {
    Slider() : host(&log) {
      log.name(&slider, "slider");
      log.only = {"valueChanged"};
      slider.setSize(200, 20);
      slider.setMaximum(90, 0);
      slider.setPageSize(10, 1);
      layout.addChildRect(&slider, rfb::Rect(0, 0, 200, 20));
      layout.setSize(300, 20);
      host.show(&layout);
    }
    void press(int x) { layout.pointerEvent(rfb::Point(x, 10), 1); }
    void release(int x) { layout.pointerEvent(rfb::Point(x, 10), 0); }
    wvwtest::EventLog log;
    wvwtest::Host host;
    wvw::WSlider2D slider;
    wvw::WLayout layout{true};
  };

}

TEST(WSlider2D, TheThumbShowsThePageShareOfTheRange) {
  Slider s;
  // The page of 10 units makes the thumb 20 wide; across, the range is all page, so it fills the
  // height of 20.
  EXPECT_EQ(s.slider.getThumbSize(), rfb::Point(20, 20));
  s.slider.setValue(45, 0);
  EXPECT_EQ(s.slider.thumbOffset(), rfb::Point(90, 0));
  s.slider.setPageSize(0, 0);
  EXPECT_EQ(s.slider.getThumbSize().x, 8) << "never below 8 pixels";
}

TEST(WSlider2D, ClicksBesideTheThumbStepByAPageAndDragsFollowThePointer) {
  Slider s;
  s.slider.setValue(5, 0);
  // At value 5 the thumb covers 10 to 29. A click at 1 steps back by 10 and stops at 0; a click at
  // 150 steps forward to 15.
  s.press(1);
  s.release(1);
  EXPECT_EQ(s.slider.getValue().x, 0);
  s.slider.setValue(5, 0);
  s.press(150);
  s.release(150);
  EXPECT_EQ(s.slider.getValue().x, 15);

  s.slider.setValue(45, 0);
  // At value 45 the thumb starts at 90, so 95 grabs it. Moving 90 pixels adds 45 units, the
  // maximum, and going on to 250 adds nothing.
  s.press(95);
  EXPECT_TRUE(s.slider.isDragging());
  s.layout.pointerEvent(rfb::Point(185, 10), 1);
  EXPECT_EQ(s.slider.getValue().x, 90);
  s.layout.pointerEvent(rfb::Point(250, 10), 1);
  EXPECT_EQ(s.slider.getValue().x, 90);
  s.release(250);
  EXPECT_FALSE(s.slider.isDragging());

  s.log.seen.clear();
  // A lower maximum pulls the value from 90 down to 30 and reports the change once.
  s.slider.setMaximum(30, 0);
  EXPECT_EQ(s.slider.getValue().x, 30);
  EXPECT_EQ(s.log.seen, std::vector<std::string>{"slider valueChanged"});
}

TEST(WSlider2D, RoundingGoesHalfAwayFromZero) {
  EXPECT_EQ(wvw::WSlider2D::roundDiv(5, 2), 3);
  EXPECT_EQ(wvw::WSlider2D::roundDiv(-5, 2), -3);
  EXPECT_EQ(wvw::WSlider2D::roundDiv(4, 3), 1);
  // Dividing by 0 gives 0.
  EXPECT_EQ(wvw::WSlider2D::roundDiv(7, 0), 0);
}
