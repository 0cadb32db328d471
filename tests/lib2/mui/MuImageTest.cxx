/*
 * Checks the information frame, which swaps its icon, message and link each time it is shown, and
 * the state text of an image. The frame's parts are looked up by path from the dialog, so the
 * names inside it are part of what is tested.
 */
#include "lib2/mui/MuImage.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuImageTest : public fake::Test {};

  TEST_F(MuImageTest, InformationFrame) {
    fake::Tree t;
    {
      MuInfoFrame info(t.panel, "info");
      MuFrame* frame = info.getFrame();
      EXPECT_FALSE(frame->isShown());
      EXPECT_EQ(MuSize(10, 10), frame->getMargin());
      MuImage* icon = static_cast<MuImage*>(t.dialog->findChild("panel.info.split.iconlayout.icon"));
      ASSERT_NE(nullptr, icon);
      EXPECT_STREQ("infoframe_success", icon->getImageName());

      info.show(MuInfoFrame::Warning, "careful", "More");
      EXPECT_TRUE(frame->isShown());
      EXPECT_STREQ("infoframe_warning", icon->getImageName());
      MuButton* link = info.getLink();
      ASSERT_NE(nullptr, link);
      EXPECT_EQ(link, t.dialog->findChild("panel.info.split.textLayout.link"));
      EXPECT_EQ(MuButton::Hyperlink, link->getType());

      // An unknown kind falls back to the notify icon. The count of 3 shows that the former
      // message and link were replaced, not added to.
      info.show(9, "again", "Other");
      EXPECT_STREQ("infoframe_notify", icon->getImageName());
      MuLayout* text = static_cast<MuLayout*>(t.dialog->findChild("panel.info.split.textLayout"));
      EXPECT_EQ(3, text->childCount());
      EXPECT_STREQ("Other", info.getLink()->getLabel());

      // A null message hides the frame and removes message and link, leaving one child in the text
      // layout.
      info.show(MuInfoFrame::Error, nullptr);
      EXPECT_FALSE(frame->isShown());
      EXPECT_EQ(1, text->childCount());
      EXPECT_EQ(nullptr, info.getLink());
    }
    EXPECT_EQ(nullptr, t.dialog->findChild("panel.info"));
  }

  TEST_F(MuImageTest, StateText) {
    fake::Tree t;
    MuImage* image = MuImage::create(t.panel, "logo", "statusInfo", MuSize(4, 4));
    // The size reported below is the current one, not the 4 x 4 given at creation.
    image->setSize(MuSize(4, 5));
    EXPECT_STREQ("element Image\nvalue statusInfo\nimSize 4,5\n", strstr(image->dumpState().str(), "element"));
  }

}
