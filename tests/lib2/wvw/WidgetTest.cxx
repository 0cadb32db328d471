/*
 * Checks the behaviour widgets share: turning pointer masks and keys into events, focus,
 * repainting, styles and screen positions. Raw input is fed to a widget or its layout, and the
 * outcome is read from the event log, the host's counters and damage, or the widget holding the
 * focus. Modifier keys are not sent as events but set in the host's keys, where the widgets look
 * them up.
 */
#include "lib2/wvw/Widget.h"

#include "lib2/wvw/Style.h"
#include "lib2/wvw/WRoot.h"
#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::EventLog;
using wvwtest::Host;
using wvwtest::Patch;

namespace {

  const unsigned XK_Control_L = 0xffe3, XK_Shift_L = 0xffe1, XK_Tab = 0xff09;

  struct Tree {
    Tree() : host(&log) {
      log.name(&patch, "patch");
      // Set before the widget is shown, so the focus event from showing it stays out of the log.
      // The prefix "button" lets both presses and releases through.
      log.only = {"pointerMove", "button"};
      patch.setSize(10, 10);
      host.show(&patch);
    }
    EventLog log;
    Host host;
    Patch patch;
  };

}

TEST(Widget, ButtonMaskChangesBecomeEventsInBitOrder) {
  struct Case { int from, to; std::vector<std::string> events; };
  const Case cases[] = {
    {0, 0x05, {"patch buttonDown 0", "patch buttonDown 2"}},
    {0x05, 0x02, {"patch buttonUp 0", "patch buttonDown 1", "patch buttonUp 2"}},
    {0x02, 0x02, {}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.patch.pointerEvent(rfb::Point(0, 0), c.from);
    // Drops the events that led to the starting mask. The second event repeats the position, so it
    // adds no pointerMove.
    t.log.seen.clear();
    t.patch.pointerEvent(rfb::Point(0, 0), c.to);
    EXPECT_EQ(t.log.seen, c.events) << c.from << " to " << c.to;
  }

  Tree t;
  t.patch.pointerEvent(rfb::Point(3, 4), 0x80);
  t.patch.pointerEvent(rfb::Point(3, 4), 0x80);
  EXPECT_EQ(t.log.seen, (std::vector<std::string>{"patch pointerMove 3,4", "patch buttonDown 7"}));
  t.log.seen.clear();
  t.patch.pointerLeft();
  // The mask was 0x80 before leaving, yet going to 0 now reports no buttonUp. The pointerLeave
  // event itself is left out by the log's filter.
  t.patch.pointerEvent(rfb::Point(3, 4), 0);
  EXPECT_EQ(t.log.seen, std::vector<std::string>{}) << "leaving clears the mask";
}

TEST(Widget, ControlCAndVAskForCopyAndPasteOrRingTheBell) {
  Tree t;
  t.host.keys = {XK_Control_L};
  EXPECT_TRUE(t.patch.keyEvent('c', true, &t.patch));
  // No handler consumed the copy, so the bell rings, but the key still counts as handled.
  EXPECT_EQ(t.host.bells, 1);
  // The log can consume paste although its filter does not record it.
  t.log.consume = {"paste"};
  EXPECT_TRUE(t.patch.keyEvent('V', true, &t.patch));
  EXPECT_EQ(t.host.bells, 1);
  EXPECT_FALSE(t.patch.keyEvent('c', false, &t.patch)) << "releases do nothing";

  t.host.keys.clear();
  EXPECT_FALSE(t.patch.keyEvent('c', true, &t.patch));
  EXPECT_EQ(t.host.bells, 1);
}

TEST(Widget, TabAndArrowsMoveTheFocusUnlessAHandlerTakesTheKey) {
  wvw::WLayout layout(true);
  Patch a(wvw::Colour::red, &layout), b(wvw::Colour::green, &layout), c(wvw::Colour::blue, &layout);
  Host host;
  host.show(&layout);
  // Showing the layout gives it the focus, which it passes to its first child.
  ASSERT_TRUE(a.hasFocus());

  layout.keyPress(XK_Tab, true);
  EXPECT_TRUE(b.hasFocus());
  layout.keyPress(0xff54, true);  // Down
  EXPECT_TRUE(c.hasFocus());
  host.keys = {XK_Shift_L};
  layout.keyPress(XK_Tab, true);
  EXPECT_TRUE(b.hasFocus());
  layout.keyPress(0xff52, true);  // Up
  EXPECT_TRUE(a.hasFocus());
  host.keys.clear();

  EventLog own;
  own.consume = {"keyEvent"};
  a.setInputHandler(&own);
  layout.keyPress(XK_Tab, true);
  // The handler set on the widget sees the key before the focus moves, and consuming it keeps the
  // Tab from going on to b.
  EXPECT_TRUE(a.hasFocus());
}

TEST(Widget, OnlyTheFirstButtonOnAnEnabledWidgetTakesTheFocus) {
  wvw::WLayout layout(true);
  Patch a(wvw::Colour::red, &layout), b(wvw::Colour::green, &layout);
  a.setSize(10, 10);
  layout.setChildRect(&b, rfb::Rect(20, 0, 30, 10));
  Host host;
  host.show(&layout);
  layout.pointerEvent(rfb::Point(25, 5), 0x02);
  layout.pointerEvent(rfb::Point(25, 5), 0x04);
  EXPECT_TRUE(a.hasFocus());
  // Releasing all buttons makes the next mask of 0x01 a fresh press of the first button, not a
  // change within a held set.
  layout.pointerEvent(rfb::Point(25, 5), 0);
  b.setEnabled(false);
  layout.pointerEvent(rfb::Point(25, 5), 0x01);
  EXPECT_TRUE(a.hasFocus());
  layout.pointerEvent(rfb::Point(25, 5), 0);
  b.setEnabled(true);
  layout.pointerEvent(rfb::Point(25, 5), 0x01);
  EXPECT_TRUE(b.hasFocus());
}

TEST(Widget, ResizingRepaintsTheOldAndNewArea) {
  struct Case { int w, h; rfb::Rect damage; bool resized; };
  const Case cases[] = {
    {20, 5, rfb::Rect(0, 0, 20, 10), true},
    {0, 0, rfb::Rect(0, 0, 10, 10), true},
    {10, 10, rfb::Rect(), false},
  };
  for (const Case& c : cases) {
    Tree t;
    t.log.only = {"resized"};
    // Drops the damage from showing the widget. Growing from 10x10 to 20x5 must then cover both
    // areas, whose bounds are 20x10, or the uncovered lower half would keep its old pixels.
    t.host.damage.clear();
    t.patch.setSize(c.w, c.h);
    EXPECT_EQ(wvwtest::bounds(t.host.damage), c.damage) << c.w << "x" << c.h;
    EXPECT_EQ(t.log.seen.size(), c.resized ? 1u : 0u) << c.w << "x" << c.h;
  }
}

TEST(Widget, DetachedOrHiddenWidgetsAskNothingOfTheirParent) {
  Tree t;
  t.patch.setVisible(false);
  // Cleared after hiding, so that just the calls made on the hidden widget can add damage.
  t.host.damage.clear();
  t.patch.invalidate();
  t.patch.bell();
  EXPECT_TRUE(t.host.damage.is_empty());
  EXPECT_EQ(t.host.bells, 0);
  t.patch.setVisible(true);
  EXPECT_EQ(wvwtest::bounds(t.host.damage), rfb::Rect(0, 0, 10, 10));
  t.patch.detach();
  EXPECT_EQ(t.patch.getParent(), nullptr);
}

TEST(Widget, StyleComesFromTheNearestContainerThatHasOne) {
  wvw::WLayout outer(true), inner(true);
  Patch patch(wvw::Colour::red, &inner);
  outer.addChild(&inner);
  Host host;
  host.show(&outer);
  EXPECT_EQ(patch.getStyle(), wvw::getDefaultStyle());
  wvw::Style style;
  outer.setStyle(&style);
  // The inner layout has no style of its own, so the search goes on to the outer one.
  EXPECT_EQ(patch.getStyle(), &style);
  wvw::Style own;
  patch.setStyle(&own);
  EXPECT_EQ(patch.getStyle(), &own);
}

TEST(Widget, ScreenPositionsAddUpThroughTheLayouts) {
  struct Screen : wvw::WRoot {
    rfb::Rect getScreenRect() override { return rfb::Rect(0, 0, 100, 100); }
    void showPopup(wvw::Widget*, bool, bool, const rfb::Point&) override {}
  } screen;
  struct RootHost : Host {
    explicit RootHost(wvw::WRoot* r) : root(r) {}
    wvw::WRoot* getRoot(rfb::Point* origin) override {
      if (origin) *origin = rfb::Point(100, 50);
      return root;
    }
    // Hides the host's own root, the shown widget, which isFocused goes on using.
    wvw::WRoot* root;
  } host(&screen);
  wvw::WLayout outer(true), inner(true);
  Patch a(wvw::Colour::red, &inner), b(wvw::Colour::green, &outer);
  outer.addChild(&inner);
  outer.moveChild(&inner, rfb::Point(10, 20));
  inner.moveChild(&a, rfb::Point(1, 2));
  outer.moveChild(&b, rfb::Point(30, 0));
  host.show(&outer);
  rfb::Point origin;
  EXPECT_EQ(a.getRoot(&origin), static_cast<wvw::WRoot*>(&screen));
  // The host's (100, 50), the inner layout's (10, 20) and the patch's (1, 2) add up.
  EXPECT_EQ(origin, rfb::Point(111, 72));
  // Within the outer layout a lies at (11, 22) and b at (30, 0), and the difference is the result.
  EXPECT_EQ(a.translateTo(rfb::Point(0, 0), &b), rfb::Point(-19, 22));
}
