/*
 * Checks the check box and radio button: which changes notify, how label and tooltip are spread
 * over the inner widgets, and how a radio group answers a click. The helper returns the back-end
 * class, so the tests can reach the box and the label inside.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/wvw/MuCheckWvw.h"
#include "lib2/wvw/WLabelCheckBox.h"

using mui::MuCheck;
using mui::MuCheckWvw;

namespace {

  // A radio button joins a group by naming another member: the first passes null, the next passes
  // the first.
  MuCheckWvw* check(wvwbe::Tree& t, const char* name, int type = MuCheck::Normal,
                    mui::MuElement* group = nullptr) {
    auto* c = static_cast<MuCheckWvw*>(MuCheck::create(t.root.get(), name, "&Check me", type, group));
    t.root->setChildPolicy(c, mui::MuLayout::Preferred, 0);
    t.layout();
    return c;
  }

}

TEST(MuCheckWvw, OnlyIndeterminateAndTheUsersChangesNotify)
{
  wvwbe::Tree t;
  MuCheckWvw* c = check(t, "c");
  wvwbe::Events events;
  c->addObserver(&events);
  c->setChecked(true);
  EXPECT_TRUE(c->isChecked());
  c->setChecked(false);
  EXPECT_FALSE(c->isChecked());
  EXPECT_TRUE(events.seen.empty());
  // Unlike setChecked, this notifies even when the program calls it, with event 0.
  c->setIndeterminate(true);
  EXPECT_TRUE(c->isIndeterminate());
  EXPECT_FALSE(c->isChecked());
  EXPECT_EQ(events.seen, std::vector<std::string>{"c:0"});
}

TEST(MuCheckWvw, TheBoxGoesBeforeItsLabelWithoutMnemonicAndBothTakeTheTooltip)
{
  wvwbe::Tree t;
  MuCheckWvw* c = check(t, "c");
  EXPECT_STREQ(c->getWidget()->getLabel()->getText(), "Check me");
  c->setTooltip("tip");
  EXPECT_STREQ(c->getBox()->getTooltip(), "tip");
  EXPECT_STREQ(c->getWidget()->getLabel()->getTooltip(), "tip");
  // The parts carry the tooltip and the widget around them stays without one.
  EXPECT_EQ(c->getWidget()->getTooltip(), nullptr);
  // Turns "x is 0" into a point: (0, 0) when the box starts at the left edge, (1, 1) otherwise.
  // Its y plays no part.
  mui::MuPoint box = c->getBox()->getPosition().x == 0 ? mui::MuPoint() : mui::MuPoint(1, 1);
  EXPECT_EQ(box, mui::MuPoint());
  EXPECT_LT(c->getBox()->getPosition().x, c->getWidget()->getLabel()->getPosition().x);
}

TEST(MuCheckWvw, AClickOnARadioButtonChecksOnlyItAndNotifiesOnce)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuCheckWvw* a = check(s, "a", MuCheck::Radio);
    MuCheckWvw* b = check(s, "b", MuCheck::Radio, a);
    MuCheckWvw* box = check(s, "box");
    a->setChecked(true);
    // Done before the observer is added, since this call notifies.
    box->setIndeterminate(true);
    wvwbe::Events events;
    s.root->addObserver(&events);
    s.settle();
    s.screenshot("MuCheckWvw-radios");
    txtest::User user;
    mui::MuPoint p = b->getPosition();
    // Relative to the check's widget, so both offsets are added: a check at (0, 20) with its box
    // at (0, 3) is clicked at (5, 28).
    rfb::Point inBox = b->getBox()->getPosition();
    user.moveTo(s.window->xWindow, p.x + inBox.x + 5, p.y + inBox.y + 5);
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return b->isChecked(); }));
    s.settle();
    EXPECT_FALSE(a->isChecked());
    // The other radio button loses its check without an event of its own.
    EXPECT_EQ(events.seen, std::vector<std::string>{"b:0"});
  });
}
