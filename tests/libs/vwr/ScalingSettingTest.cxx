/*
 * Checks how vwr::ScalingSetting turns option text into a mode, a size and a unit, and how it
 * works out the size from the desktop and the space to fit into. In the tables mode 0 stands for
 * no scaling, 1 for both fitting forms and 2 for a given size. Values that depend on the desktop
 * or the fit size are recomputed by update(), which the tests call after changing those fields.
 * Conversion between pixels and percent, and the limits on large numbers, are covered as well.
 */
#include "libs/vwr/ScalingSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  struct Parsed {
    int mode;
    int width, height;
    bool percent;
    std::string text;
  };

  Parsed parse(const char* text, int desktopWidth = 0, int desktopHeight = 0) {
    vwr::ScalingSetting s;
    // Set before parsing, because a form with one side missing takes the other from the desktop's
    // shape: "800x" on 1600x1200 gives 800 * 1200 / 1600 = 600.
    s.desktopWidth = desktopWidth;
    s.desktopHeight = desktopHeight;
    s.parse(text);
    return {s.mode, s.width, s.height, s.percent, s.toString()};
  }

}

TEST(ScalingSetting, ParsesEveryForm) {
  struct Case {
    const char* input;
    int desktopWidth, desktopHeight;
    Parsed want;
  } cases[] = {
    {"None", 0, 0, {0, 100, 100, true, "None"}},
    {"fit", 0, 0, {1, 100, 100, true, "Fit"}},
    {"FIT", 0, 0, {1, 100, 100, true, "Fit"}},
    {"aspectFIT", 0, 0, {1, 100, 100, true, "AspectFit"}},
    {"800x600", 0, 0, {2, 800, 600, false, "800x600"}},
    {"50%x75%", 0, 0, {2, 50, 75, true, "50%x75%"}},
    {"100x100%", 0, 0, {2, 100, 100, false, "100x100"}},
    {"800x", 1600, 1200, {2, 800, 600, false, "800x"}},
    {"x600", 1600, 1200, {2, 800, 600, false, "x600"}},
    {"800x", 0, 0, {2, 800, 0, false, "800x"}},
    {"50%", 0, 0, {2, 50, 50, true, "50%"}},
    {"50", 0, 0, {2, 50, 50, true, "50%"}},
    {"x50%", 0, 0, {2, 50, 50, true, "50%"}},
    {"", 0, 0, {0, 100, 100, true, "None"}},
    {"0", 0, 0, {0, 100, 100, true, "None"}},
    {"0x0", 0, 0, {0, 100, 100, true, "None"}},
    {"-5", 0, 0, {0, 100, 100, true, "None"}},
    {"abc", 0, 0, {0, 100, 100, true, "None"}},
    {"x", 0, 0, {0, 100, 100, true, "None"}},
    {"800x-1", 0, 0, {0, 100, 100, true, "None"}},
  };
  for (const Case& c : cases) {
    Parsed got = parse(c.input, c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(c.want.mode, got.mode) << c.input;
    EXPECT_EQ(c.want.width, got.width) << c.input;
    EXPECT_EQ(c.want.height, got.height) << c.input;
    EXPECT_EQ(c.want.percent, got.percent) << c.input;
    EXPECT_EQ(c.want.text, got.text) << c.input;
  }
}

TEST(ScalingSetting, MissingDimensionFollowsOnceTheDesktopIsKnown) {
  vwr::ScalingSetting s;
  s.parse("x600");
  // Without a desktop size there is no shape to derive the width from, so it stays 0 until
  // update().
  EXPECT_EQ(0, s.width);
  s.desktopWidth = 1600;
  s.desktopHeight = 1200;
  s.update();
  // 600 * 1600 / 1200 = 800.
  EXPECT_EQ(800, s.width);
  EXPECT_EQ(600, s.height);
}

TEST(ScalingSetting, AspectFitLetsTheNarrowerSideDecide) {
  struct Case {
    int fitWidth, fitHeight, desktopWidth, desktopHeight, width, height;
  } cases[] = {
    {1000, 500, 1600, 1200, 667, 500},
    {1000, 1000, 1600, 1200, 1000, 750},
    {1000, 500, 1000, 500, 1000, 500},
  };
  // In the first case the height limits: 500 / 1200 is less than 1000 / 1600, so the width is 1600
  // * 500 / 1200 = 666.7, rounded to 667. In the second the width limits, and the height is 1200 *
  // 1000 / 1600 = 750.
  for (const Case& c : cases) {
    vwr::ScalingSetting s;
    s.parse("AspectFit");
    s.desktopWidth = c.desktopWidth;
    s.desktopHeight = c.desktopHeight;
    s.fitWidth = c.fitWidth;
    s.fitHeight = c.fitHeight;
    s.update();
    EXPECT_EQ(c.width, s.width) << c.fitWidth << "x" << c.fitHeight;
    EXPECT_EQ(c.height, s.height) << c.fitWidth << "x" << c.fitHeight;
    EXPECT_FALSE(s.percent);
  }
  vwr::ScalingSetting fit;
  fit.parse("Fit");
  fit.desktopWidth = 1600;
  fit.desktopHeight = 1200;
  fit.fitWidth = 1000;
  fit.fitHeight = 500;
  fit.update();
  // Plain Fit fills both sides and ignores the desktop's shape.
  EXPECT_EQ(1000, fit.width);
  EXPECT_EQ(500, fit.height);
}

TEST(ScalingSetting, ConvertsBetweenPixelsAndPercent) {
  vwr::ScalingSetting s;
  s.desktopWidth = 1600;
  s.desktopHeight = 1200;
  s.parse("800x600");
  s.setPercent(true);
  EXPECT_EQ(50, s.width);
  EXPECT_EQ(50, s.height);
  EXPECT_STREQ("50%x50%", s.toString());
  s.setPercent(false);
  EXPECT_EQ(800, s.width);
  EXPECT_EQ(600, s.height);

  vwr::ScalingSetting none;
  none.desktopWidth = 1024;
  none.desktopHeight = 768;
  none.setPercent(false);
  // An unparsed setting stands at 100 percent, so in pixels it becomes the desktop's own size.
  EXPECT_EQ(1024, none.width);
  EXPECT_EQ(768, none.height);
}

TEST(ScalingSetting, HugeNumbersStayInRange) {
  // Sizes from option text: products beyond int must not wrap or trap.
  vwr::ScalingSetting s;
  s.desktopWidth = 1600;
  s.desktopHeight = 1200;
  // The number does not fit in 32 bits, and the missing height is still derived from it by a
  // multiplication.
  s.parse("99999999999x");
  EXPECT_EQ(2, s.mode);
  EXPECT_GT(s.height, 0);
  s.setPercent(true);
  EXPECT_GT(s.width, 0);

  // Requests are clamped to the largest side X can draw.
  s.parse("99999x40000");
  EXPECT_EQ(32767, s.width);
  EXPECT_EQ(32767, s.height);
  s.parse("200000%");
  // The limit applies to the bare number, so a percentage is cut to 32767 as well and stays a
  // percentage.
  EXPECT_EQ(32767, s.width);
  EXPECT_TRUE(s.percent);
}
