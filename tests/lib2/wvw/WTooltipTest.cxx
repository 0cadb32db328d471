#include "lib2/wvw/WTooltip.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>

using wvwtest::Host;

TEST(WTooltip, SizedToItsTextWrappedAtTheMaximumWidth) {
  wvw::WTooltip tip(320);
  tip.setPlainText("word");
  wvw::WLabelMarkedUp* label = tip.getLabel();
  rfb::Point p = label->getPreferredSize();
  EXPECT_EQ(rfb::Point(tip.width(), tip.height()), p + rfb::Point(4, 4));
  EXPECT_EQ(tip.getChildPosition(label), rfb::Point(2, 2));

  std::string longText;
  for (int i = 0; i < 40; i++) longText += "many words ";
  tip.setPlainText(longText.c_str());
  EXPECT_LE(tip.width(), 324);
  EXPECT_GT(tip.width(), 250);
  EXPECT_GT(tip.height(), 3 * label->getStyle()->font->height);

  tip.setPlainText("x ^b y");
  EXPECT_STREQ(label->getText(), "x ^^b y");
  tip.setTitledText("Title", "body");
  EXPECT_STREQ(label->getText(), "^bTitle^n\nbody");
}

TEST(WTooltip, PlacedBesideTheWidgetWhereTheScreenEnds) {
  Host host;
  wvw::WLayout layout(true);
  wvwtest::Patch target;
  layout.addChildRect(&target, rfb::Rect(100, 50, 140, 70));
  layout.setSize(1000, 700);
  host.origin = rfb::Point(10, 20);
  host.show(&layout);
  wvw::WTooltip tip(320);
  tip.setPlainText("a fairly long tooltip text");

  tip.placeAt(rfb::Point(5, 21), &target);
  EXPECT_EQ(tip.getPosition(), rfb::Point(115, 91));
  host.origin = rfb::Point(900, 700);
  tip.placeAt(rfb::Point(5, 21), &target);
  EXPECT_EQ(tip.getPosition(), rfb::Point(1000 - tip.width() - 2, 750 - tip.height() - 2));

  tip.popup();
  EXPECT_EQ(host.screen.shown, &tip);
  EXPECT_FALSE(host.screen.grabbed);
  tip.hide();
  tip.setPlainText(nullptr);
  tip.popup();
  EXPECT_EQ(host.screen.shown, nullptr);
}
