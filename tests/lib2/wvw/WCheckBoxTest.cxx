/*
 * Drives check boxes with pointer and key events through a layout shown on a fake host, then
 * checks the state, the painted pixels and the logged events. State 0 is unchecked, 1 checked and
 * 2 indeterminate. The log is filtered to two event names, so its exact order can be compared.
 */
#include "lib2/wvw/WCheckBox.h"

#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLabelCheckBox.h"
#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::EventLog;
using wvwtest::Host;

namespace {

  // The members are built in the order log, box, layout, host, so the log exists when the host
  // takes its address.
  struct Box {
    Box(const char* set, int state) : box(set, state), host(&log) {
      log.name(&box, "box");
      log.only = {"valueChanged", "activated"};
      layout.addChildRect(&box, rfb::Rect(0, 0, 16, 16));
      layout.setSize(50, 50);
      host.show(&layout);
    }
    void click() {
      layout.pointerEvent(rfb::Point(8, 8), 1);
      layout.pointerEvent(rfb::Point(8, 8), 0);
    }
    // Whether the dot's middle pixels are in the text colour.
    bool showsDot() {
      wvwtest::Canvas canvas(16, 16);
      canvas.paint(&box);
      return canvas.at(7, 7) == wvw::Colour::black && canvas.at(4, 4) != wvw::Colour::black;
    }
    EventLog log;
    wvw::WCheckBox box;
    wvw::WLayout layout{true};
    Host host;
  };

}

TEST(WCheckBox, AClickChecksAnIndeterminateBoxShowingTheDot) {
  // The state goes from 2 to 1 on the first click and from 1 to 0 on the second, so a click never
  // brings back the indeterminate state.
  Box b("WCheck_check", 2);
  EXPECT_EQ(rfb::Point(b.box.width(), b.box.height()), rfb::Point(16, 16));
  EXPECT_TRUE(b.showsDot());
  b.click();
  EXPECT_EQ(b.box.getState(), 1);
  // Pressed, released, checked, then the activation.
  std::vector<std::string> one = {"box valueChanged", "box valueChanged", "box valueChanged",
                                  "box activated"};
  EXPECT_EQ(b.log.seen, one);
  b.click();
  EXPECT_EQ(b.box.getState(), 0);
  b.log.seen.clear();
  // Setting the state the box already has must send no event.
  b.box.setChecked(false);
  EXPECT_TRUE(b.log.seen.empty());
}

TEST(WCheckBox, SpaceTogglesOnceAndReturnDoesNothing) {
  Box b("WCheck_dot", 0);
  b.box.keyPress(' ', true);
  b.box.keyPress(' ', false);
  EXPECT_EQ(b.box.getState(), 1);
  b.box.keyPress(0xff0d, true);
  b.box.keyPress(0xff0d, false);
  EXPECT_EQ(b.box.getState(), 1);
}

TEST(WCheckBox, AnImageSetWithoutImagesIsSixteenSquare) {
  wvw::WCheckBox box("no-such-set", 0);
  EXPECT_EQ(box.getPreferredSize(), rfb::Point(16, 16));
  wvwtest::Canvas canvas(16, 16, wvw::Colour::green);
  canvas.paint(&box);
  // With no image to draw, painting leaves the green background as it was.
  EXPECT_EQ(canvas.at(8, 8), wvw::Colour::green);
}

TEST(WLabelCheckBox, TheLabelFocusesOnPressAndTogglesOnRelease) {
  EventLog log;
  Host host(&log);
  wvw::WLayout layout(true);
  wvwtest::Patch other;
  wvw::WLabelCheckBox row("Remember", "WCheck_check", 0);
  layout.addChildRect(&other, rfb::Rect(0, 0, 10, 10));
  layout.addChildRect(&row, rfb::Rect(0, 20, 200, 40));
  layout.setSize(200, 50);
  host.show(&layout);
  other.takeFocus();
  // The label's place is relative to the row, which starts at y 20 in the layout, so adding 25
  // lands 5 pixels below the label's top.
  rfb::Point onLabel = row.getChildRect(row.getLabel()).tl + rfb::Point(5, 25);
  layout.pointerEvent(onLabel, 1);
  EXPECT_TRUE(row.getCheckBox()->hasFocus());
  EXPECT_EQ(row.getCheckBox()->getState(), 0);
  layout.pointerEvent(onLabel, 0);
  EXPECT_EQ(row.getCheckBox()->getState(), 1);
}
