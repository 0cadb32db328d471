/*
 * Checks two looks of an image button: the bevel of a flat one, which depends on the pointer, and
 * the grey image of a disabled one, which the button makes itself when none is given.
 */
#include "lib2/wvw/WImageButton.h"

#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WImageButton, AFlatButtonShowsItsBevelOnlyUnderThePointer) {
  wvwtest::Host host;
  wvw::WImage image("statusError", rfb::Point(16, 16));
  wvw::WImageButton button(false, true);
  button.setImages(&image, nullptr);
  button.setSize(22, 22);
  host.show(&button);
  wvw::Colour light = wvw::getDefaultStyle()->bevelLight, dark = wvw::getDefaultStyle()->bevelDark;
  // Paints afresh on green and samples the left edge at mid-height, so green means that no bevel
  // was drawn.
  auto edge = [&] {
    wvwtest::Canvas canvas(22, 22, wvw::Colour::green);
    canvas.paint(&button);
    return canvas.at(0, 11);
  };
  EXPECT_EQ(edge(), wvw::Colour::green);
  button.pointerEvent(rfb::Point(5, 5), 0);
  EXPECT_TRUE(button.isHovered());
  EXPECT_EQ(edge(), light);
  button.pointerEvent(rfb::Point(5, 5), 1);
  EXPECT_EQ(edge(), dark);
  // Leaving with the button held drops both the pressed state and the bevel.
  button.pointerLeft();
  EXPECT_FALSE(button.isPressed());
  EXPECT_EQ(edge(), wvw::Colour::green);
}

TEST(WImageButton, DisablingShowsOneGreyCopy) {
  wvw::WImage image("statusError", rfb::Point(16, 16));
  wvw::WImageButton button(true, true);
  button.setImages(&image, nullptr);
  button.setEnabled(false);
  wvw::WImage* grey = button.getDisabledImage();
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(button.getContent(), grey);
  button.setEnabled(true);
  EXPECT_EQ(button.getContent(), &image);
  button.setEnabled(false);
  // The same pointer as before shows that the grey copy is kept and not made again each time.
  EXPECT_EQ(button.getDisabledImage(), grey);
}
