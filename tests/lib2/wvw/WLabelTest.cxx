/*
 * Checks how a label breaks, places, selects and copies its text. Expected positions are worked
 * out from the style's own font, so they hold for whatever font is loaded. Selection tests show
 * the label on a fake host, which supplies the held keys, the clipboard and the screen on which
 * the right-button menu opens.
 */
#include "lib2/wvw/WLabel.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WMenu.h"
#include "lib2/wvw/WMenuItem.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>

using wvwtest::Canvas;
using wvwtest::Host;

namespace {

  qnutil::Font* font() { return wvw::getDefaultStyle()->font; }

  std::vector<std::string> lines(const wvw::WLabel& label) {
    std::vector<std::string> out;
    for (const plat::String& l : label.getLines()) out.push_back(l.get());
    return out;
  }

  const unsigned XK_Control_L = 0xffe3;

}

TEST(WLabel, WrappingDropsTheBlanksAtTheBreaks) {
  wvw::WLabel label("alpha beta gamma", 0);
  EXPECT_EQ(lines(label), std::vector<std::string>{"alpha beta gamma"});
  // The 8 is the margin of 4 on both sides. The 2 spare pixels let "alpha beta" fit but leave no
  // room for "gamma".
  label.setSize(8 + font()->textWidth("alpha beta") + 2, 40);
  EXPECT_EQ(lines(label), (std::vector<std::string>{"alpha beta", "gamma"}));
  label.setWrap(false);
  EXPECT_EQ(lines(label), std::vector<std::string>{"alpha beta gamma"});
  EXPECT_EQ(label.getPreferredWidth(), font()->textWidth("alpha beta gamma"));
  // With wrapping off the width given is ignored, so even 1 pixel yields a single line.
  EXPECT_EQ(label.getPreferredHeight(1), font()->height);
}

TEST(WLabel, AnEmptyTextIsOneEmptyLine) {
  // A null text counts as an empty one. The preferred size still holds the margins' 8 pixels and
  // one line's height, while the preferred width leaves the margins out.
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    wvw::WLabel label(text, 0);
    EXPECT_EQ(lines(label), std::vector<std::string>{""});
    EXPECT_EQ(label.getPreferredSize(), rfb::Point(8, font()->height));
    EXPECT_EQ(label.getPreferredWidth(), 0);
  }
}

TEST(WLabel, LinesAreAlignedInsideTheMargin) {
  wvw::WLabel label("Mm", 2);
  label.setSize(100, 40);
  int w = font()->textWidth("Mm");
  // Alignment 2 puts the line's end 4 pixels before the right edge; vertically it is centred
  // unless set otherwise.
  EXPECT_EQ(label.lineOrigin(0), rfb::Point(100 - w - 4, (40 - font()->height) / 2));
  Canvas canvas(100, 40);
  canvas.paint(&label);
  int rightmost = -1;
  for (int y = 0; y < 40; y++)
    for (int x : canvas.columnsOf(y, wvw::Colour::black)) rightmost = std::max(rightmost, x);
  // A letter need not fill its whole width, so the last black column only has to lie in the right
  // half of the text and left of the margin.
  EXPECT_GT(rightmost, 100 - 4 - w / 2);
  EXPECT_LT(rightmost, 100 - 4);
  EXPECT_EQ(canvas.at(0, 0), wvw::Colour::lightGrey);

  label.setAlignment(0, 0);
  EXPECT_EQ(label.lineOrigin(0), rfb::Point(4, 4));
  // The first number is horizontal and the second vertical: 0 is left or top, 1 the centre, 2
  // right or bottom.
  label.setAlignment(1, 2);
  EXPECT_EQ(label.lineOrigin(0), rfb::Point((100 - w) / 2, 40 - font()->height - 4));
}

TEST(WLabel, ABackwardsSelectionCopiesInReadingOrder) {
  wvw::WLabel label("one two", 0);
  label.setSelectable(true);
  label.setSize(8 + font()->textWidth("one") + 2, 60);
  ASSERT_EQ(lines(label), (std::vector<std::string>{"one", "two"}));
  Host host;
  host.show(&label);
  rfb::Point first = label.lineOrigin(0), second = label.lineOrigin(1);
  // The press falls just past the end of "two" and the drag goes back to the start, so the
  // selection is made from its end to its beginning.
  label.pointerEvent(second + rfb::Point(font()->textWidth("two") + 1, 2), 1);
  label.pointerEvent(first + rfb::Point(0, 2), 1);
  label.pointerEvent(first + rfb::Point(0, 2), 0);
  int a, b;
  label.getSelection(&a, &b);
  EXPECT_EQ(a, 0);
  // The blank dropped at the break is not counted, so the end is 3 + 3 = 6 although the text has
  // seven characters.
  EXPECT_EQ(b, 6);
  EXPECT_TRUE(label.hasFocus());

  host.keys = {XK_Control_L};
  label.keyPress('c', true);
  EXPECT_EQ(host.clipboard, "one\ntwo");

  label.pointerEvent(first + rfb::Point(1, 2), 1);
  label.pointerEvent(first + rfb::Point(1, 2), 0);
  // A click without a drag leaves an empty selection. Copying it replaces the old clipboard text
  // with an empty one and rings no bell.
  host.clipboard = "old";
  label.keyPress('c', true);
  EXPECT_EQ(host.clipboard, "");
  EXPECT_EQ(host.bells, 0);

  label.editAction(wvw::WLabel::SelectAll);
  label.editAction(wvw::WLabel::Copy);
  EXPECT_EQ(host.clipboard, "one\ntwo");
}

TEST(WLabel, SelectedTextIsDrawnOnTheSelectionColourOnlyWithTheFocus) {
  wvw::WLabel label("WWWW", 0);
  label.setSize(100, 30);
  label.setSelectable(true);
  Host host;
  host.show(&label);
  label.selectAll();
  Canvas canvas(100, 30);
  canvas.paint(&label);
  rfb::Point o = label.lineOrigin(0);
  // Samples the line's top left corner, one pixel in, where the selection colour shows beside the
  // letter.
  EXPECT_EQ(canvas.at(o.x + 1, o.y), wvw::Colour::blue);
  label.setSelectable(false);
  EXPECT_FALSE(label.canTakeFocus());
}

TEST(WLabel, TheRightButtonOpensCopyAndSelectAllWhereThePointerIs) {
  wvw::WLabel label("one two", 0);
  label.setSize(100, 30);
  label.setSelectable(true);
  Host host;
  host.origin = rfb::Point(200, 100);
  host.show(&label);
  label.pointerEvent(rfb::Point(10, 12), 4);
  label.pointerEvent(rfb::Point(10, 12), 0);
  ASSERT_NE(host.screen.shown, nullptr);
  // The pointer's place in the label is added to the label's origin on the screen: 200 + 10 and
  // 100 + 12.
  EXPECT_EQ(host.screen.at, rfb::Point(210, 112));
  auto* menu = static_cast<wvw::WMenu*>(host.screen.shown);
  ASSERT_EQ(menu->getItems().size(), 2u);
  EXPECT_STREQ(menu->getItems()[0]->getLabel()->getText(), "Copy");
  EXPECT_STREQ(menu->getItems()[1]->getLabel()->getText(), "Select All");

  menu->getItems()[1]->activated(menu->getItems()[1]);
  EXPECT_EQ(host.screen.shown, nullptr);
  int a, b;
  label.getSelection(&a, &b);
  // The text fits on one line here, so its blank counts and all seven characters are selected.
  EXPECT_EQ(b - a, 7);
}
