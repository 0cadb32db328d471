/*
 * Checks the choice: its items, selection, text, completions, tooltips and notifications. Items
 * are kept by id, while the text shown lives in an inner field that the tests reach through
 * getChoice(). The style given to the helper decides the kind: 0 is not editable, 1 is editable, 2
 * has completion on. Selecting by id from the program is silent; a changed text or the user's step
 * sends event 0.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/wvw/MuChoiceWvw.h"

#include <X11/keysym.h>

using mui::MuChoice;
using mui::MuChoiceWvw;

namespace {

  MuChoiceWvw* choice(wvwbe::Tree& t, int style) {
    auto* c = static_cast<MuChoiceWvw*>(MuChoice::create(t.root.get(), "c", "Pick:", style));
    t.root->setChildPolicy(c, mui::MuLayout::Preferred, 0);
    t.layout();
    return c;
  }

  std::vector<std::string> completions(MuChoiceWvw* c) {
    return c->getChoice()->getField()->getCompletions();
  }

}

TEST(MuChoiceWvw, ItemsListInIdOrderAndSelectingFromTheProgramIsSilent)
{
  wvwbe::Tree t;
  MuChoiceWvw* c = choice(t, 0);
  wvwbe::Events events;
  c->addObserver(&events);
  // Added in reverse on purpose: the dump lists by id, not by time of adding.
  c->setItem(2, "Two");
  c->setItem(1, "One");
  EXPECT_STREQ(c->dumpItems().str(), "1:One\n2:Two\n");
  EXPECT_EQ(c->itemCount(), 2);
  c->setSelected(2);
  EXPECT_STREQ(c->getText().get(), "Two");
  EXPECT_EQ(c->getSelected(), 2);
  // No item has id 7, so the old selection is not kept: the text empties and the answer becomes
  // -1.
  c->setSelected(7);
  EXPECT_STREQ(c->getText().get(), "");
  EXPECT_EQ(c->getSelected(), -1);
  EXPECT_TRUE(events.seen.empty());
  // Setting an id already in use replaces its text, so after the removal one item is left.
  c->setItem(2, "Deux");
  c->removeItem(1);
  EXPECT_STREQ(c->dumpItems().str(), "2:Deux\n");
  c->clear();
  EXPECT_EQ(c->itemCount(), 0);
}

TEST(MuChoiceWvw, SetTextNotifiesOnlyForAnotherText)
{
  wvwbe::Tree t;
  MuChoiceWvw* c = choice(t, 1);
  c->setItem(1, "One");
  c->setSelected(1);
  wvwbe::Events events;
  c->addObserver(&events);
  // Equal to the text already there, so it counts as no change.
  c->setText("One");
  EXPECT_TRUE(events.seen.empty());
  c->setText("Other");
  EXPECT_EQ(events.seen, std::vector<std::string>{"c:0"});
  // An editable choice selects its whole text.
  EXPECT_EQ(c->getChoice()->getField()->getSelectionLength(), -5);
}

TEST(MuChoiceWvw, CompletionsFollowEveryItemChangeWhenCompletionIsOn)
{
  wvwbe::Tree t;
  MuChoiceWvw* on = choice(t, 2);
  MuChoiceWvw* off = choice(t, 1);
  // Both get the same items, so the empty list of the second comes from its style alone.
  for (MuChoiceWvw* c : {on, off}) {
    c->setItem(1, "alpha");
    c->setItem(2, "beta");
  }
  EXPECT_EQ(completions(on), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(completions(off).empty());
  on->removeItem(1);
  EXPECT_EQ(completions(on), std::vector<std::string>{"beta"});
  on->clear();
  EXPECT_TRUE(completions(on).empty());
}

TEST(MuChoiceWvw, TheFieldTakesTheTooltipOnlyWhenNotEditable)
{
  wvwbe::Tree t;
  MuChoiceWvw* fixed = choice(t, 0);
  MuChoiceWvw* editable = choice(t, 1);
  for (MuChoiceWvw* c : {fixed, editable}) {
    c->setTooltip("tip");
    EXPECT_STREQ(c->getChoice()->getButton()->getTooltip(), "tip");
  }
  EXPECT_STREQ(fixed->getChoice()->getField()->getTooltip(), "tip");
  EXPECT_EQ(editable->getChoice()->getField()->getTooltip(), nullptr);
}

TEST(MuChoiceWvw, TheUsersStepToAnotherItemNotifiesOnce)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuChoiceWvw* c = choice(s, 0);
    c->setItem(1, "One");
    c->setItem(2, "Two");
    // Selected before the step, so that Down has a place to start from and moves from id 1 to id
    // 2.
    c->setSelected(1);
    wvwbe::Events events;
    c->addObserver(&events);
    s.settle();
    s.screenshot("MuChoiceWvw");
    s.tapOn(c, XK_Down);
    EXPECT_TRUE(txtest::runUntil([&] { return c->getSelected() == 2; }));
    // Leaves time for a second notification to arrive, which the comparison with a single entry
    // would catch.
    s.settle();
    EXPECT_EQ(events.seen, std::vector<std::string>{"c:0"});
  });
}
