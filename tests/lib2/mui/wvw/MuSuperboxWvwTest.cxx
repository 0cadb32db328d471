/*
 * Checks that the entry and the arrow of a superbox act as one element in geometry, enabling,
 * tooltips and focus. Keys go from the entry to the callback first and then on into the text; a
 * changed text gives event 0 and a click on the arrow event 1. superbox() has to come before such
 * a click, since it sets the factory that makes the pop-up.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/MuDialog.h"
#include "lib2/mui/wvw/MuSuperboxWvw.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <X11/keysym.h>

using mui::MuSuperboxWvw;

namespace {

  struct Keys : mui::MuSuperbox::Callback {
    bool keyPressed(mui::MuSuperbox*, uint32_t keysym) override {
      seen.push_back(keysym);
      // False lets the entry handle the key as well, so a typed letter still reaches the text.
      return false;
    }
    std::vector<uint32_t> seen;
  };

  // The window back-end's superbox is not here: the pop-up is a model
  // dialog of the fake back-end.
  MuSuperboxWvw* superbox(wvwbe::Tree& t, Keys* keys) {
    // The factory is a global and stays set after this function returns.
    mui::muDialogFactory = [](const char* n, const char* title, mui::MuSize size, uint32_t flags,
                              mui::MuDialog* parent, void* native) -> mui::MuDialog* {
      return new fake::Dialog(n, title, size, flags, parent, native);
    };
    auto* s = new MuSuperboxWvw(t.root.get(), "host", "Host:", keys, 100);
    // Made with new and not by a create function, so it must be added by hand before the layout
    // can give it a policy.
    t.root->addChild(s);
    t.root->setChildPolicy(s, mui::MuLayout::Preferred, 0);
    t.layout();
    return s;
  }

}

TEST(MuSuperboxWvw, TheEntryRunsUnderTheArrowAndDisablingReachesBoth)
{
  wvwbe::Tree t;
  Keys keys;
  MuSuperboxWvw* s = superbox(t, &keys);
  mui::MuRect r = s->getTextRect();
  int w = r.right - r.left;
  EXPECT_GT(w, 100);
  // In a text area 150 wide the entry is 135 wide and the arrow starts at 131, so they overlap by
  // 4 pixels.
  EXPECT_EQ(s->getEntry()->width(), w - 19 + 4);
  EXPECT_EQ(s->getArrow()->getPosition(), rfb::Point(w - 19, 0));
  s->setEnabled(false);
  EXPECT_FALSE(s->getEntry()->isEnabled());
  EXPECT_FALSE(s->getArrow()->isEnabled());
  s->setEnabled(true);
  EXPECT_TRUE(s->getEntry()->isEnabled());
  s->setTooltip("tip");
  EXPECT_STREQ(s->getEntry()->getTooltip(), "tip");
  EXPECT_STREQ(s->getArrow()->getTooltip(), "tip");
}

TEST(MuSuperboxWvw, KeysReachTheModelOnceAndFocusSelectsAllText)
{
  txtest::inChild([] {
    wvwbe::Shown sh;
    Keys keys;
    MuSuperboxWvw* s = superbox(sh, &keys);
    wvwbe::Events events;
    s->addObserver(&events);
    s->setText("server");
    // Takes any selection away first, so that the full one seen later can only come from
    // setFocus().
    s->getEntry()->setSelection(0, 0);
    EXPECT_TRUE(events.seen.empty());
    sh.settle();
    sh.screenshot("MuSuperboxWvw");
    txtest::User user;
    user.focus(sh.window->xWindow);
    s->setFocus();
    EXPECT_TRUE(s->getEntry()->hasFocus());
    // The whole of "server" is selected, six letters, reported as a negative length.
    EXPECT_EQ(s->getEntry()->getSelectionLength(), -6);
    // End drops the selection and puts the cursor last; without it the typed letter would replace
    // "server" and not follow it.
    user.keysym(XK_End, true);
    user.keysym(XK_End, false);
    user.keysym(XK_Return, true);
    EXPECT_TRUE(txtest::runUntil([&] { return !keys.seen.empty(); }));
    EXPECT_EQ(keys.seen, std::vector<uint32_t>{XK_End});
    user.keysym(XK_Return, false);
    user.keysym('a', true);
    EXPECT_TRUE(txtest::runUntil([&] { return keys.seen.size() == 3; }));
    user.keysym('a', false);
    sh.settle();
    // Three presses give three entries: releases are not reported, and no press comes twice.
    EXPECT_EQ(keys.seen, (std::vector<uint32_t>{XK_End, XK_Return, 'a'}));
    EXPECT_STREQ(s->getText().get(), "servera");
    // Only the letter changed the text; End and Return notify nobody.
    EXPECT_EQ(events.seen, std::vector<std::string>{"host:0"});

    mui::MuPoint p = s->getPosition();
    rfb::Point arrow = s->getArrow()->getPosition();
    mui::MuRect r = s->getTextRect();
    // Adds up the element, its text area and the arrow to get window coordinates, then goes 8
    // pixels into the arrow.
    user.moveTo(sh.window->xWindow, p.x + r.left + arrow.x + 8, p.y + r.top + 8);
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return events.seen.size() == 2; }));
    EXPECT_EQ(events.seen[1], "host:1");
    EXPECT_TRUE(s->getEntry()->hasFocus());
  });
}
