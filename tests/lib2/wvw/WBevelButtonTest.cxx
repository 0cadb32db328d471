/*
 * Checks the layout and the painting of a bevelled button: the content is inset by the bevel on
 * all sides, and the face colours depend on the pressed and enabled states.
 */
#include "lib2/wvw/WBevelButton.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::Canvas;

TEST(WBevelButton, ContentSitsInsideTheBevel) {
  wvw::WBevelButton button(true);
  wvwtest::Patch content;
  content.preferred = rfb::Point(30, 12);
  button.setContent(&content);
  button.setSize(16, 16);
  EXPECT_EQ(button.getChildRect(&content), rfb::Rect(3, 3, 13, 13));
  // Three pixels of bevel on each side turn the content's 30 x 12 into 36 x 18. The 16 x 16 button
  // above still gives its content just the 10 x 10 that is left.
  EXPECT_EQ(button.getPreferredSize(), rfb::Point(36, 18));
  button.setSize(40, 20);
  EXPECT_EQ(button.getChildRect(&content), rfb::Rect(3, 3, 37, 17));
  button.setContent(nullptr);
  // Without content the bevel alone remains, 3 + 3 in each direction.
  EXPECT_EQ(button.getPreferredSize(), rfb::Point(6, 6));
}

TEST(WBevelButton, TheFaceShowsThePressedAndEnabledState) {
  wvw::WBevelButton button(true);
  button.setSize(40, 20);
  Canvas released(40, 20), pressed(40, 20), disabled(40, 20), disabledPressed(40, 20);
  released.paint(&button);
  button.setPressed(true);
  pressed.paint(&button);
  button.setEnabled(false);
  disabledPressed.paint(&button);
  button.setPressed(false);
  disabled.paint(&button);

  EXPECT_EQ(released.at(20, 2), wvw::Colour::paleGrey);
  EXPECT_EQ(released.at(20, 17), wvw::Colour::grey);
  EXPECT_EQ(pressed.at(20, 2), wvw::Colour::grey);
  EXPECT_EQ(pressed.at(20, 17), wvw::Colour::lightGrey);
  // A disabled face is flat: the same colour from top to bottom, whether or not the button is
  // pressed.
  for (Canvas* c : {&disabled, &disabledPressed})
    for (int y : {3, 10, 16}) EXPECT_EQ(c->at(20, y), wvw::Colour::paleGrey) << y;
  // The outer bevel line is dark while released, light while pressed.
  EXPECT_EQ(released.at(20, 0), wvw::Colour::midGrey);
  EXPECT_EQ(pressed.at(20, 0), wvw::Colour::paleGrey);
}
