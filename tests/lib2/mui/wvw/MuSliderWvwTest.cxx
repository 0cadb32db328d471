/*
 * Checks how a slider's value follows its range and who hears of it: setValue clamps silently,
 * while a range narrowed below the value and a step by the user notify once.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/wvw/MuSliderWvw.h"

#include <X11/keysym.h>

using mui::MuSlider;

TEST(MuSliderWvw, ValuesAreClampedToTheRangeSilently)
{
  wvwbe::Tree t;
  for (int type : {0, 1}) {
    MuSlider* s = MuSlider::create(t.root.get(), "s", type);
    wvwbe::Events events;
    s->addObserver(&events);
    s->setRange(10, 20);
    EXPECT_EQ(s->getMinimum(), 10);
    EXPECT_EQ(s->getMaximum(), 20);
    EXPECT_EQ(s->getValue(), 10);
    struct Case { int set, read; };
    for (Case c : {Case{15, 15}, Case{25, 20}, Case{5, 10}, Case{20, 20}}) {
      s->setValue(c.set);
      EXPECT_EQ(s->getValue(), c.read) << c.set << " type " << type;
    }
    EXPECT_TRUE(events.seen.empty());
    // The last case left the value at 20, so the new maximum pulls it down to 14, and observers
    // are told.
    s->setRange(10, 14);
    EXPECT_EQ(s->getValue(), 14);
    EXPECT_EQ(events.seen, std::vector<std::string>{"s:0"});
    // 14 lies within 10 to 30, so nothing moves and no event is added.
    s->setRange(10, 30);
    EXPECT_EQ(events.seen.size(), 1u);
  }
}

TEST(MuSliderWvw, TheUsersStepNotifiesOnce)
{
  txtest::inChild([] {
    wvwbe::Shown sh;
    MuSlider* s = MuSlider::create(sh.root.get(), "s", 0);
    sh.root->setChildPolicy(s, mui::MuLayout::Preferred, 0);
    sh.layout();
    s->setRange(0, 4);
    s->setValue(1);
    wvwbe::Events events;
    s->addObserver(&events);
    sh.settle();
    sh.screenshot("MuSliderWvw");
    sh.tapOn(s, XK_Right);
    EXPECT_TRUE(txtest::runUntil([&] { return s->getValue() == 2; }));
    // Gives a second event time to show up before the list is compared.
    sh.settle();
    EXPECT_EQ(events.seen, std::vector<std::string>{"s:0"});
  });
}
