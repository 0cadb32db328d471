#include "lib2/wvw/Style.h"

#include "lib2/qnutil/Font.h"

#include <gtest/gtest.h>

// The first test of the program to ask for the style sees it built.
TEST(Style, DefaultsAreBlackOnLightGreyInHelv15) {
  wvw::Style* style = wvw::getDefaultStyle();
  EXPECT_EQ(style, wvw::getDefaultStyle());
  EXPECT_EQ(style->font, qnutil::Font::get("helv15").get());
  EXPECT_EQ(style->text, wvw::Colour::black);
  EXPECT_EQ(style->background, wvw::Colour::lightGrey);
  EXPECT_EQ(style->selectionBackground, wvw::Colour(56, 56, 200));
  EXPECT_EQ(style->borderWidth, 2);

  qnutil::Font* regular = style->font;
  qnutil::Font* bold = qnutil::Font::get("helvB15").get();
  wvw::setDefaultFont(bold);
  EXPECT_EQ(style->font, bold);
  wvw::setDefaultFont(regular);
}
