/*
 * Puts a content widget inside a border image and checks that its rectangle follows the border
 * widths and each new size, and that it is painted over the stretched image.
 */
#include "lib2/wvw/WImageBorder.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WImageBorder, TheContentSitsInsideTheBorders) {
  wvw::WImageBorder border;
  wvwtest::Patch content;
  content.preferred = rfb::Point(10, 5);
  border.setContent(&content);
  EXPECT_EQ(border.getPreferredSize(), rfb::Point(10, 5)) << "no image yet";
  border.setImage("infoframe_error");
  border.setSize(100, 30);
  border.setBorders(4, 4, 4, 4);
  // Borders of 4 on every side turn 100 by 30 into the rectangle from (4, 4) to (96, 26); they
  // apply without another resize.
  EXPECT_EQ(border.getChildRect(&content), rfb::Rect(4, 4, 96, 26));
  border.setSize(120, 40);
  EXPECT_EQ(border.getChildRect(&content), rfb::Rect(4, 4, 116, 36));

  wvwtest::Canvas canvas(120, 40);
  canvas.paint(&border);
  int drawn = 0;
  for (int x = 0; x < 120; x++) drawn += canvas.at(x, 20) != wvw::Colour::white;
  EXPECT_GT(drawn, 100) << "the stretched image is drawn";
  EXPECT_EQ(canvas.at(20, 20), wvw::Colour::red);
}
