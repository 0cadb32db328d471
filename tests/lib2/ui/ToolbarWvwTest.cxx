/*
 * Checks the widget toolbar from item to pixel: layout, activation, image changes, painting and
 * pointer events. Images supplies pictures of a chosen size, from which the bar works out its
 * slots, and the tests compare child rectangles with hand-computed ones. Items are added to the
 * inner toolbar, directly or through a grouper, and the bar's child widgets follow. The painting
 * and pointer tests also show the bar in a host window.
 */
#include "lib2/ui/ToolbarWvw.h"

#include "lib2/ui/MenuGrouper.h"
#include "lib2/wvw/Style.h"
#include "tests/lib2/ui/MenuFixture.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

  // Named images of a fixed size; counts what comes back.
  struct Images : ui::ToolbarWvw::ImageFactory {
    rfb::Point size{22, 20};
    std::vector<std::unique_ptr<wvw::WImage>> made;
    int released = 0;
    wvw::WImage* makeImage(const char*) override {
      // The images belong to the vector and live as long as the factory, so releaseImage only has
      // to count.
      made.emplace_back(new wvw::WImage("statusError", size));
      return made.back().get();
    }
    void releaseImage(wvw::WImage*) override { released++; }
  };

}

TEST(ToolbarWvw, GroupsLayOutAsOneRowOfButtonsAndGrooves) {
  Images images;
  uitest::Chosen chosen;
  ui::ToolbarWvw bar(&images, &chosen, true);
  ui::MenuGrouper grouper(bar.getToolbar());
  ui::Menu::Item* c = grouper.addItem(1, "C", "c", nullptr, 0);
  ui::Menu::Item* a = grouper.addItem(0, "A", "a", nullptr, 0);
  grouper.addItem(0, "B", "b", nullptr, 0);
  // A 22 by 20 image makes a 28 by 26 button. Three buttons and a separator of 10 give 3 * 28 + 10
  // = 94, and a margin of 2 on each side makes 98 by 30.
  EXPECT_EQ(bar.getPreferredSize(), rfb::Point(98, 30));
  const int xs[] = {2, 30, 58, 68};
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(bar.getChildRect(bar.child(i)).tl, rfb::Point(xs[i], 2)) << i;
  // The separator fills the whole row height of 26, from 2 to 28.
  EXPECT_EQ(bar.getChildRect(bar.child(2)), rfb::Rect(58, 2, 68, 28));

  auto* button = static_cast<ui::ToolbarWvw::Item*>(c)->widget();
  EXPECT_STREQ(button->getTooltip(), "C");
  button->activated(button);
  ASSERT_EQ(chosen.items.size(), 1u);
  EXPECT_EQ(chosen.items[0], c);

  c->setChecked(true);
  EXPECT_TRUE(c->isChecked());
  // The order is A, B, separator, C, so index 2 is the separator; it accepts state changes but
  // never reads as checked here.
  ui::Menu::Item* separator = bar.getToolbar()->getItems()[2];
  separator->setChecked(true);
  separator->setEnabled(false);
  EXPECT_FALSE(separator->isChecked());

  // A new image keeps the button's tooltip and place; the old one goes back.
  c->setImage("c2");
  EXPECT_EQ(images.released, 1);
  EXPECT_STREQ(button->getTooltip(), "C");
  EXPECT_EQ(bar.getChildRect(button).tl, rfb::Point(68, 2));

  grouper.removeItem(a);
  // B, the separator and C remain, and B moves up to the left margin.
  EXPECT_EQ(bar.childCount(), 3);
  EXPECT_EQ(bar.getChildRect(bar.child(0)).tl, rfb::Point(2, 2));
}

TEST(ToolbarWvw, APictureWithoutAButtonTakesASixPixelWiderSlot) {
  Images images;
  images.size = rfb::Point(24, 24);
  ui::ToolbarWvw bar(&images, nullptr, false);
  ui::Menu::Item* picture = bar.getToolbar()->addItem("P", "p", nullptr, nullptr, 1);
  // The factory reads the size when an image is made, so this affects the button and not the
  // picture already added.
  images.size = rfb::Point(22, 20);
  bar.getToolbar()->addItem("B", "b", nullptr, nullptr, 0);
  // Row height 26: the picture sits one pixel lower than the button.
  EXPECT_EQ(bar.getChildRect(bar.child(0)).tl, rfb::Point(5, 3));
  // The picture's slot is 24 + 6 = 30 wide, so the button starts at 2 + 30 = 32, and the picture
  // sits 3 into its slot at x 5.
  EXPECT_EQ(bar.getChildRect(bar.child(1)).tl, rfb::Point(32, 2));
  picture->setEnabled(false);
  EXPECT_FALSE(picture->isChecked());
  // A new picture keeps the tooltip and the row is laid out again.
  images.size = rfb::Point(30, 24);
  picture->setImage("p2");
  auto* shown = static_cast<ui::ToolbarWvw::Item*>(picture)->widget();
  EXPECT_STREQ(shown->getTooltip(), "P");
  EXPECT_EQ(bar.getChildRect(shown).tl, rfb::Point(5, 3));
  // The replaced picture is now a later child than the button, so child 0 is the button, although
  // the picture still comes first in the row. Its slot is now 36 wide, which puts the button at
  // 38.
  EXPECT_EQ(bar.getChildRect(bar.child(0)).tl, rfb::Point(38, 2));
}

TEST(ToolbarWvw, PaintsTheBackgroundAFrameAndTheGroove) {
  Images images;
  wvwtest::Host host;
  ui::ToolbarWvw bar(&images, nullptr, true);
  ui::MenuGrouper grouper(bar.getToolbar());
  grouper.addItem(0, "A", "a", nullptr, 0);
  grouper.addItem(1, "B", "b", nullptr, 0);
  rfb::Point size = bar.getPreferredSize();
  bar.setSize(size.x, size.y);
  host.show(&bar);
  // The canvas starts green, a colour the checks do not expect, so a pixel left unpainted would
  // fail them.
  wvwtest::Canvas canvas(size.x, size.y, wvw::Colour::green);
  canvas.paint(&bar);
  const wvw::Style* style = wvw::getDefaultStyle();
  // The frame is one pixel wide: x 0 has the outline colour and (1, 1) is already background.
  EXPECT_EQ(canvas.at(0, 10), style->outline);
  EXPECT_EQ(canvas.at(1, 1), style->background);
  // The groove of the separator at slot x 28: its middle is 5 in.
  EXPECT_EQ(canvas.at(2 + 28 + 4, 10), style->bevelDark);
  EXPECT_EQ(canvas.at(2 + 28 + 5, 10), style->bevelLight);
}

// The window shows the tooltip of the widget the pointer moves over; the
// layout sends none to a disabled one, so the toolbar hands it over.
TEST(ToolbarWvw, ADisabledButtonStillGetsThePointerForItsTooltip) {
  Images images;
  wvwtest::EventLog log;
  // Other events are left out of the log, so the comparisons below see pointer moves alone.
  log.only = {"pointerMove"};
  wvwtest::Host host(&log);
  ui::ToolbarWvw bar(&images, nullptr, false);
  ui::Menu::Item* on = bar.getToolbar()->addItem("On", "a", nullptr, nullptr, 0);
  ui::Menu::Item* off = bar.getToolbar()->addItem("Off", "b", nullptr, nullptr, 0);
  rfb::Point size = bar.getPreferredSize();
  bar.setSize(size.x, size.y);
  host.show(&bar);
  off->setEnabled(false);
  wvw::Widget* enabled = static_cast<ui::ToolbarWvw::Item*>(on)->widget();
  wvw::Widget* disabled = static_cast<ui::ToolbarWvw::Item*>(off)->widget();
  log.name(&bar, "bar");
  log.name(enabled, "on");
  log.name(disabled, "off");

  bar.pointerEvent(bar.getChildRect(disabled).tl + rfb::Point(3, 4), 0);
  // The event is given in bar coordinates and arrives relative to the button's corner, hence 3,4.
  EXPECT_EQ(log.of("off"), std::vector<std::string>{"off pointerMove 3,4"});
  EXPECT_STREQ(disabled->getTooltip(), "Off");
  bar.pointerEvent(bar.getChildRect(enabled).tl + rfb::Point(5, 6), 0);
  EXPECT_EQ(log.of("on"), std::vector<std::string>{"on pointerMove 5,6"});
  // The move over the enabled button is not passed to the disabled one as well.
  EXPECT_EQ(log.of("off").size(), 1u);
}
