/*
 * Steps animations by calling timerExpired directly, so the tests need no event loop and no
 * waiting. The fake image keeps the name it was last given, and that name shows which frame is
 * displayed. The return value of timerExpired says whether the timer should go on repeating.
 */
#include "lib2/mui/MuAnimation.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuAnimationTest : public fake::Test {};

  TEST_F(MuAnimationTest, SpinnerCyclesWhileShownAndEnabled) {
    fake::Tree t;
    MuSpinner spinner(t.panel, 1, MuSize(16, 16));
    auto* image = static_cast<fake::Image*>(spinner.getImage());
    EXPECT_EQ(image, t.dialog->findChild("panel.spinner"));
    EXPECT_FALSE(image->isShown());
    EXPECT_STREQ("spinnerblack00", image->getImageName());
    EXPECT_FALSE(spinner.getTimer().isRunning());

    spinner.setRunning(true);
    EXPECT_TRUE(image->isShown());
    EXPECT_TRUE(spinner.getTimer().isRunning());
    EXPECT_EQ(100, spinner.getTimer().getInterval());
    // Twelve ticks go once round: i = 11 expects frame 11, and i = 12 expects 12 % 12 = 0, the
    // first frame again.
    for (int i = 1; i <= 12; i++) {
      EXPECT_TRUE(spinner.timerExpired(nullptr));
      char name[32];
      snprintf(name, sizeof name, "spinnerblack%02d", i % 12);
      EXPECT_STREQ(name, image->getImageName());
    }
    // Moves on to frame 1, so that a frozen animation can be told from one that was reset to frame
    // 0.
    spinner.timerExpired(nullptr);
    image->setEnabled(false);
    EXPECT_TRUE(spinner.timerExpired(nullptr));  // frozen, still repeating
    EXPECT_EQ(1, spinner.currentFrame());
    image->setEnabled(true);
    image->setShown(false);
    EXPECT_TRUE(spinner.timerExpired(nullptr));
    EXPECT_EQ(1, spinner.currentFrame());

    spinner.setRunning(true);
    spinner.setRunning(false);
    EXPECT_FALSE(spinner.getTimer().isRunning());
    EXPECT_FALSE(image->isShown());
    EXPECT_STREQ("spinnerblack00", image->getImageName());
  }

  TEST_F(MuAnimationTest, OtherStylesAndEmptyAnimations) {
    fake::Tree t;
    MuSpinner plain(t.panel, 0, MuSize());
    EXPECT_STREQ("spinner00", plain.getImage()->getImageName());
    plain.setFrame(11);
    EXPECT_STREQ("spinner11", plain.getImage()->getImageName());
    // Frames run from 0 to 11, so 12 is ignored and frame 11 stays.
    plain.setFrame(12);
    EXPECT_EQ(11, plain.currentFrame());

    MuAnimation empty(t.panel, "empty", 50, "first", MuSize());
    empty.setRunning(true);
    EXPECT_FALSE(empty.timerExpired(nullptr));  // no frames: stops
  }

}
