/*
 * Compares the preferred size of a short and a long button: the text's width plus 3 pixels on each
 * side, but at least 60, with the label laid out inside those same edges.
 */
#include "lib2/wvw/WLabelButton.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"

#include <gtest/gtest.h>

#include <string>

TEST(WLabelButton, AtLeastSixtyPixelsWide) {
  qnutil::Font* font = wvw::getDefaultStyle()->font;
  wvw::WLabelButton small("OK", true);
  EXPECT_EQ(small.getPreferredSize(), rfb::Point(60, font->height + 6));
  std::string longText = "A rather long button text";
  wvw::WLabelButton wide(longText.c_str(), true);
  EXPECT_EQ(wide.getPreferredSize().x, font->textWidth(longText.c_str()) + 6);
  wide.setSize(200, 30);
  EXPECT_EQ(wide.getChildRect(wide.getLabel()), rfb::Rect(3, 3, 197, 27));
}
