/*
 * Hovers, clicks and disables a label whose marked-up text contains a link, and judges the result
 * by counting pixels of a colour and by the link numbers passed to the callback. The link's
 * position is found by probing, so the tests do not depend on the font's widths.
 */
#include "lib2/wvw/WLabelMarkedUp.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::Canvas;
using wvwtest::Host;

namespace {

  struct Clicks : plat::MarkUp::LinkCallback {
    void linkClicked(int link) override { links.push_back(link); }
    std::vector<int> links;
  };

  struct Linked {
    Linked() : label(&clicks, "Go ^1{there^} now", 0) {
      label.setSize(200, 30);
      host.show(&label);
      // Walks along the middle row until a link is hit and goes 2 pixels further to be well inside
      // it. An x of 0 means not found yet, which works because "Go " comes before the link.
      for (int x = 0; x < 200 && !onLink.x; x++)
        if (label.linkAt(rfb::Point(x, 15))) onLink = rfb::Point(x + 2, 15);
    }
    // Counts pixels of a colour in the label.
    int count(wvw::Colour c) {
      Canvas canvas(200, 30);
      canvas.paint(&label);
      int n = 0;
      for (int y = 0; y < 30; y++) n += static_cast<int>(canvas.columnsOf(y, c).size());
      return n;
    }
    Clicks clicks;
    wvw::WLabelMarkedUp label;
    Host host;
    rfb::Point onLink;
  };

}

TEST(WLabelMarkedUp, LinksAreBlueAndRedUnderThePointer) {
  Linked l;
  ASSERT_NE(l.onLink.x, 0);
  EXPECT_GT(l.count(wvw::Colour::blue), 10);
  EXPECT_EQ(l.count(wvw::Colour::red), 0);
  EXPECT_GT(l.count(wvw::Colour::black), 10);
  l.label.pointerEvent(l.onLink, 0);
  // The whole link changes colour, so no blue pixel may be left while the pointer is on it.
  EXPECT_EQ(l.count(wvw::Colour::blue), 0);
  EXPECT_GT(l.count(wvw::Colour::red), 10);
  l.label.pointerLeft();
  EXPECT_EQ(l.count(wvw::Colour::red), 0);
}

TEST(WLabelMarkedUp, AClickOnALinkIsReported) {
  Linked l;
  l.label.pointerEvent(l.onLink, 1);
  l.label.pointerEvent(l.onLink, 0);
  // The 1 is the number written before the braces in the text.
  EXPECT_EQ(l.clicks.links, std::vector<int>{1});

  l.label.pointerEvent(l.onLink, 1);
  // Dragging off the link before the release cancels the click, so the list keeps its one entry.
  l.label.pointerEvent(rfb::Point(1, 1), 1);
  l.label.pointerEvent(rfb::Point(1, 1), 0);
  EXPECT_EQ(l.clicks.links, std::vector<int>{1}) << "released elsewhere";

  l.label.setEnabled(false);
  l.label.pointerEvent(l.onLink, 1);
  l.label.pointerEvent(l.onLink, 0);
  EXPECT_EQ(l.clicks.links, std::vector<int>{1}) << "disabled";
  // A disabled label draws its link in dark grey like the rest, and clicks on it report nothing.
  EXPECT_EQ(l.count(wvw::Colour::blue), 0);
  EXPECT_GT(l.count(wvw::Colour::darkGrey), 10);
}

TEST(WLabelMarkedUp, BoldRunsAreWiderAndTheTextWraps) {
  wvw::WLabelMarkedUp plain(nullptr, "word word word", 0), bold(nullptr, "^bword word word", 0);
  EXPECT_GT(bold.getPreferredWidth(), plain.getPreferredWidth());
  int oneLine = plain.getPreferredHeight(1000);
  // One pixel less than the natural width is enough to break the text, and the height doubles.
  EXPECT_EQ(plain.getPreferredHeight(plain.getPreferredWidth() - 1), 2 * oneLine);
  EXPECT_EQ(plain.getPreferredWidth(), plain.getPreferredSize().x);
}
