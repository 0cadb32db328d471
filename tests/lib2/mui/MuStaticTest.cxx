/*
 * Checks how a labelled item divides its width between caption and value, and what a static text
 * reports in its state dump. Metrics are read as the widgets are built, so each case updates them
 * before making its tree.
 */
#include "lib2/mui/MuStatic.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuStaticTest : public fake::Test {};

  TEST_F(MuStaticTest, LabelledItemColumns) {
    // The item is 86 wide. A right-aligned caption gives up its gap: 120 - 4 = 116. Width 0 uses
    // the preferred 30, and two -1 share the rest equally: (86 - 4) / 2 = 41.
    struct Case {
      bool right;
      int caption, value;
      int captionWidth, spacing;
    } cases[] = {
      {true, 120, 0, 120 - 4, 4},
      {false, 120, 0, 120, 0},
      {false, 0, 0, 30, 4},
      {false, -1, -1, 41, 4},
    };
    for (const Case& c : cases) {
      MuMetrics m;
      m.rightAlignedCaptions = c.right;
      mui.updateMetrics(m);
      fake::Tree t;
      MuLabelledItem item(t.panel, "item", "Caption:", "value");
      EXPECT_EQ(c.right ? MuStatic::RightText : MuStatic::Text, item.getCaption()->getType());
      fake::peer(item.getCaption())->prefWidth = 30;
      fake::peer(item.getValue())->prefWidth = 20;
      item.setLabelWidth(c.caption, c.value);
      EXPECT_EQ(c.spacing, item.getLayout()->spacing);
      item.getLayout()->setSize(MuSize(86, 10));
      EXPECT_EQ(c.captionWidth, item.getCaption()->getSize().width) << c.caption << "/" << c.right;
    }
    // Puts the default metrics back after the last case changed them.
    mui.updateMetrics(MuMetrics());
  }

  TEST_F(MuStaticTest, TextAndFlags) {
    fake::Tree t;
    MuStatic* s = MuStatic::create(t.panel, "s", "old", MuStatic::Heading);
    s->setText("new", true, true);
    EXPECT_STREQ("new", s->getLabel());
    EXPECT_TRUE(s->isNoWrap());
    EXPECT_STREQ("label new\nelement Static\ntype Heading\nbold 1\n", strstr(s->dumpState().str(), "label"));
    MuStatic* rule = MuStatic::create(t.panel, "rule", nullptr, MuStatic::HorizontalLine);
    EXPECT_STREQ("element Static\ntype HorizontalLine\nbold 0\n", strstr(rule->dumpState().str(), "element"));
  }

}
