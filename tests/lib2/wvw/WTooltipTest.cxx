/*
 * Checks how a tooltip sizes, places and draws itself. Setting a text resizes the tip at once, so
 * its size is read straight after each setter. Placement runs against a target widget in a
 * stand-alone host whose origin the test moves, and indentation is judged from pixels painted into
 * a canvas.
 */
#include "lib2/wvw/WTooltip.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // The constructor's limit covers the text alone: 320 plus 2 pixels at either side gives 324.
  EXPECT_LE(tip.width(), 324);
  EXPECT_GT(tip.width(), 250);
  EXPECT_GT(tip.height(), 3 * label->getStyle()->font->height);

  tip.setPlainText("x ^b y");
  // A caret starts markup in the label, so carets in plain text are doubled to show as themselves.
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
  // The target now starts at (1000, 750), so the offset would put the tip at (1005, 771), below
  // the 768 pixel screen. It goes above and left of the target instead, 2 pixels clear.
  EXPECT_EQ(tip.getPosition(), rfb::Point(1000 - tip.width() - 2, 750 - tip.height() - 2));

  tip.popup();
  EXPECT_EQ(host.screen.shown, &tip);
  EXPECT_FALSE(host.screen.grabbed);
  tip.hide();
  tip.setPlainText(nullptr);
  tip.popup();
  EXPECT_EQ(host.screen.shown, nullptr);
}

TEST(WTooltip, AnIndentedLineKeepsItsIndentWhereItWraps) {
  wvw::WTooltip tip(200);
  std::string words;
  for (int i = 0; i < 30; i++) words += "word ";
  tip.setPlainText(("wise\n  " + words + "\nwide").c_str());
  int line = tip.getLabel()->getStyle()->font->height;
  int lines = (tip.height() - 4) / line;
  ASSERT_GE(lines, 4) << "the indented line wraps";
  wvwtest::Canvas shown(tip.width(), tip.height());
  shown.paint(&tip);
  // The leftmost text pixel of a line, inside the outline.
  auto firstInk = [&](int n) {
    int first = tip.width();
    for (int y = 2 + n * line; y < 2 + (n + 1) * line; y++)
      for (int x : shown.columnsOf(y, wvw::Colour::black))
        if (x > 0 && x < tip.width() - 1) first = std::min(first, x);
    return first;
  };
  EXPECT_GT(firstInk(1), firstInk(0));
  // The lines compared all start with a w, so equal indents give equal ink columns.
  for (int n = 2; n < lines - 1; n++) EXPECT_EQ(firstInk(1), firstInk(n)) << "line " << n;
  EXPECT_EQ(firstInk(0), firstInk(lines - 1)) << "the next line starts at the edge again";
}

