/*
 * Checks a panel's preferred size, the places of its title and inner layout, and the frame painted
 * around them.
 */
#include "lib2/wvw/WPanel.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WPanel, TheTitleSitsOnTheFrameLine) {
  wvw::WPanel panel("Group");
  rfb::Point title = panel.getTitle()->getPreferredSize();
  EXPECT_EQ(panel.getPreferredSize(), rfb::Point(title.x + 12, title.y + 12));
  wvwtest::Patch inside;
  panel.getInner()->addChildRect(&inside, rfb::Rect(0, 0, 30, 10));
  panel.setSize(100, 60);
  EXPECT_EQ(panel.getChildPosition(panel.getTitle()), rfb::Point(10, 0));
  EXPECT_EQ(panel.getChildRect(panel.getInner()), rfb::Rect(6, title.y + 6, 106, title.y + 16));

  wvwtest::Canvas canvas(100, 60);
  canvas.paint(&panel);
  // The frame's top line runs at half the title's height, midGrey with paleGrey right below it.
  int line = title.y / 2;
  EXPECT_EQ(canvas.at(3, line), wvw::Colour::midGrey);
  EXPECT_EQ(canvas.at(3, line + 1), wvw::Colour::paleGrey);
  EXPECT_EQ(canvas.at(3, line - 1), wvw::Colour::white);
  // The inner layout starts at (6, title.y + 6), so this is point (2, 2) of the patch.
  EXPECT_EQ(canvas.at(8, title.y + 8), wvw::Colour::red);
}
