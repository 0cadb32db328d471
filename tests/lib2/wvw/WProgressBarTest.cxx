/*
 * Checks the filled width of a progress bar, both computed and painted, and the room a bevelled
 * bar leaves for its frame.
 */
#include "lib2/wvw/WProgressBar.h"

#include "lib2/wvw/WBevelledProgressBar.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WProgressBar, FillsItsShareAndNothingWithoutAMaximum) {
  wvw::WProgressBar bar(100);
  bar.setSize(200, 10);
  bar.setValue(30);
  EXPECT_EQ(bar.filledWidth(), 60);
  wvwtest::Canvas canvas(200, 10);
  canvas.paint(&bar);
  EXPECT_EQ(canvas.columnsOf(5, wvw::Colour::black).size(), 60u);
  // A maximum of -1 keeps the old one, while a maximum of 0 leaves the bar empty.
  bar.setValue(50, -1);
  EXPECT_EQ(bar.getMaximum(), 100);
  bar.setValue(5, 0);
  EXPECT_EQ(bar.filledWidth(), 0);
  canvas.paint(&bar);
  EXPECT_TRUE(canvas.columnsOf(5, wvw::Colour::black).empty());

  wvw::WBevelledProgressBar framed(10);
  framed.setSize(50, 20);
  // The bevel takes 3 pixels on each side: 50 - 3 = 47 and 20 - 3 = 17.
  EXPECT_EQ(framed.getChildRect(framed.getBar()), rfb::Rect(3, 3, 47, 17));
}
