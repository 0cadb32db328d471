/*
 * Feeds pointer events to a button that shows a different child widget for each state: 0 at rest,
 * 1 under the pointer and 2 pressed. The tests check which child is visible, the logged activation
 * and the refusal of an unknown state.
 */
#include "lib2/wvw/WDynamicButton.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  struct Button {
    Button() : host(&log) {
      log.name(&button, "button");
      log.only = {"activated"};
      button.setSize(20, 20);
    }
    // The patches are declared before the button, so they are destroyed after it and outlast its
    // use of them.
    wvwtest::Patch normal{wvw::Colour::red}, hover{wvw::Colour::green}, down{wvw::Colour::blue};
    wvwtest::EventLog log;
    wvwtest::Host host;
    wvw::WDynamicButton button{true};
  };

}

TEST(WDynamicButton, StatesFollowThePointerAndFallBack) {
  Button b;
  b.button.setStateWidget(0, &b.normal);
  b.button.setStateWidget(1, &b.hover);
  b.host.show(&b.button);
  b.button.pointerEvent(rfb::Point(5, 5), 0);
  EXPECT_EQ(b.button.getState(), 1);
  b.button.pointerEvent(rfb::Point(5, 5), 1);
  EXPECT_EQ(b.button.getState(), 2);
  EXPECT_TRUE(b.hover.isVisible()) << "no pressed widget: the hover one";
  EXPECT_FALSE(b.normal.isVisible());
  b.button.pointerEvent(rfb::Point(5, 5), 0);
  EXPECT_EQ(b.button.getState(), 1);
  EXPECT_EQ(b.log.seen, std::vector<std::string>{"button activated"});
  b.button.pointerLeft();
  EXPECT_EQ(b.button.getState(), 0);
  EXPECT_TRUE(b.normal.isVisible());

  // A widget set for a state other than the current one stays hidden, but gets the button's size
  // at once.
  b.button.setStateWidget(2, &b.down);
  EXPECT_FALSE(b.down.isVisible());
  EXPECT_EQ(rfb::Point(b.down.width(), b.down.height()), rfb::Point(20, 20));
}

TEST(WDynamicButtonDeathTest, AnUnknownStateEndsTheProgram) {
  Button b;
  EXPECT_DEATH(b.button.setStateWidget(3, &b.normal), "Unknown button state: 3");
}
