/*
 * Paints a slider with the values 0 to 4 and finds its ticks by their colour, then steps it with
 * keys and watches for change events.
 */
#include "lib2/wvw/WDiscreteSlider.h"

#include "lib2/wvw/Style.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WDiscreteSlider, TicksMarkEveryValueAndKeysStepByOne) {
  wvwtest::EventLog log;
  log.only = {"valueChanged"};
  wvwtest::Host host(&log);
  wvw::WDiscreteSlider slider(true);
  slider.setSize(100, 26);
  slider.setMaximum(4, 0);
  host.show(&slider);
  wvwtest::Canvas canvas(100, 26);
  canvas.paint(&slider);
  // The five ticks span columns 5 to 94, so they lie 89 / 4 = 22.25 pixels apart: 27.25, 49.5 and
  // 71.75 round to 27, 50 and 72.
  EXPECT_EQ(canvas.columnsOf(24, wvw::getDefaultStyle()->bevelDark),
            (std::vector<int>{5, 27, 50, 72, 94}));
  EXPECT_EQ(canvas.columnsOf(22, wvw::getDefaultStyle()->bevelDark).size(), 5u);
  EXPECT_TRUE(canvas.columnsOf(21, wvw::getDefaultStyle()->bevelDark).empty())
    << "ticks start 2 below the 20-pixel thumb";

  slider.keyPress(0xff53, true);
  EXPECT_EQ(slider.getPosition(), 1);
  slider.setPosition(4);
  log.seen.clear();
  // At the maximum of 4 a further step changes nothing and so must send no event.
  slider.keyPress(0xff53, true);
  EXPECT_EQ(slider.getPosition(), 4);
  EXPECT_TRUE(log.seen.empty());
  slider.keyPress(0xff51, true);
  EXPECT_EQ(slider.getPosition(), 3);
}
