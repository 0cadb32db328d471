/*
 * Drives a button with pointer and key events and compares the callbacks that a log records. The
 * pointer goes through a layout that routes it to the button, while keys go to the button
 * directly. The log accumulates, so each pointer sequence starts with a fresh fixture.
 */
#include "lib2/wvw/WButton.h"

#include "lib2/wvw/WLayout.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::EventLog;
using wvwtest::Host;

namespace {

  class Plain : public wvw::WButton {
  public:
    explicit Plain(bool focusable) : wvw::WButton(focusable) {}
  };

  // A 20x10 button in a routing layout, so that a held button keeps it.
  struct Clicks {
    explicit Clicks(bool focusable = true) : button(focusable), host(&log) {
      log.name(&button, "button");
      // Other events are left out of the log, so the tests can compare whole sequences exactly.
      log.only = {"valueChanged", "activated"};
      layout.addChildRect(&button, rfb::Rect(0, 0, 20, 10));
      layout.setSize(100, 100);
      host.show(&layout);
    }
    // Each move is a position and a mask of held buttons: 1 is the first button, 2 another one, 0
    // none.
    std::vector<std::string> after(const std::vector<std::pair<rfb::Point, int>>& moves) {
      for (const auto& m : moves) layout.pointerEvent(m.first, m.second);
      return log.seen;
    }
    EventLog log;
    Plain button;
    wvw::WLayout layout{true};
    Host host;
  };

  const rfb::Point in(5, 5), out(50, 50);
  const std::string changed = "button valueChanged", activated = "button activated";

}

TEST(WButton, APressCompletedInsideActivates) {
  Clicks c;
  // Press, leaving, re-entering and release each change the value, which makes four; the
  // activation comes after the last change.
  EXPECT_EQ(c.after({{in, 1}, {out, 1}, {in, 1}, {in, 0}}),
            (std::vector<std::string>{changed, changed, changed, changed, activated}));
  Clicks d;
  // The value already changed back on leaving, so the release outside reports nothing more.
  EXPECT_EQ(d.after({{in, 1}, {out, 1}, {out, 0}}), (std::vector<std::string>{changed, changed}));
  Clicks e;
  EXPECT_EQ(e.after({{in, 2}, {in, 0}}), std::vector<std::string>{}) << "only the first button";
}

TEST(WButton, ReturnAndSpaceActivateOnRelease) {
  Clicks c;
  c.button.keyPress(' ', true);
  c.button.keyPress(' ', false);
  EXPECT_EQ(c.log.seen, (std::vector<std::string>{changed, changed, activated}));
  c.log.seen.clear();
  // 0xff0d is the Return keysym. A release without a press before it must neither change the value
  // nor activate.
  c.button.keyPress(0xff0d, false);
  EXPECT_EQ(c.log.seen, std::vector<std::string>{});
  c.log.consume = {"activated"};
  c.button.keyPress(0xff0d, true);
  EXPECT_TRUE(c.button.keyEvent(0xff0d, false, &c.button));
}

TEST(WButton, AnUnfocusableButtonNeverTakesTheFocus) {
  Clicks c(false);
  c.after({{in, 1}, {in, 0}});
  EXPECT_FALSE(c.button.hasFocus());
  Clicks d(true);
  d.after({{in, 1}, {in, 0}});
  EXPECT_TRUE(d.button.hasFocus());
}

TEST(WButton, ContentFollowsTheEnabledState) {
  Plain button(true);
  wvwtest::Patch content;
  button.setContent(&content);
  button.setEnabled(false);
  EXPECT_FALSE(content.isEnabled());
  button.setEnabled(true);
  EXPECT_TRUE(content.isEnabled());
  // The content is declared after the button and so destroyed before it; by then the button no
  // longer has it as a child.
  button.setContent(nullptr);
  EXPECT_EQ(button.childCount(), 0);
}
