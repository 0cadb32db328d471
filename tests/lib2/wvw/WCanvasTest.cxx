/*
 * Paints a canvas widget with one child patch and reads pixels back: both far corners show the
 * style's light grey background, while the patch stays red on top.
 */
#include "lib2/wvw/WCanvas.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WCanvas, TheStyleBackgroundUnderTheChildren) {
  wvw::WCanvas canvas;
  wvwtest::Patch a;
  canvas.addChildRect(&a, rfb::Rect(5, 5, 10, 10));
  canvas.setSize(20, 20);
  wvwtest::Canvas pixels(20, 20);
  pixels.paint(&canvas);
  EXPECT_EQ(pixels.at(0, 0), wvw::Colour::lightGrey);
  EXPECT_EQ(pixels.at(19, 19), wvw::Colour::lightGrey);
  EXPECT_EQ(pixels.at(7, 7), wvw::Colour::red);
}
