/*
 * Paints a frame around one child and samples its top edge, its inside and the child: two grey
 * lines form the bevel, with the background and the red patch within.
 */
#include "lib2/wvw/WFrame.h"

#include "lib2/wvw/WCanvas.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WFrame, ABevelAroundTheChildren) {
  wvw::WFrame frame(false);
  wvwtest::Patch a;
  frame.addChildRect(&a, rfb::Rect(10, 10, 100, 40));
  EXPECT_EQ(frame.getPreferredSize(), rfb::Point(104, 44));
  frame.setSize(104, 44);
  wvwtest::Canvas canvas(104, 44);
  canvas.paint(&frame);
  EXPECT_EQ(canvas.at(52, 0), wvw::Colour::paleGrey);
  EXPECT_EQ(canvas.at(52, 1), wvw::Colour::midGrey);
  EXPECT_EQ(canvas.at(5, 5), wvw::Colour::lightGrey);
  EXPECT_EQ(canvas.at(20, 20), wvw::Colour::red);
}
