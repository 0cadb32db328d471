/*
 * Checks the edit field: its length limit, selection, filter, password mode and notifications.
 * Text changes come in two ways, from the program through setText, which is silent, and from the
 * user through the inner entry or real keys, which sends event 0. Several tests mix both, so the
 * event list tells them apart. The helper returns the back-end class to give access to that entry.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/wvw/MuEditWvw.h"

#include <cstring>

using mui::MuEdit;
using mui::MuEditWvw;
using wvwbe::rgb;

namespace {

  // Leaves the root's default policy for the child; the tests that aim at pixels set Preferred and
  // lay out again.
  MuEditWvw* edit(wvwbe::Tree& t, int type = MuEdit::Text) {
    auto* e = static_cast<MuEditWvw*>(MuEdit::create(t.root.get(), "e", "Name:", type));
    t.layout();
    return e;
  }

  // Refuses any text holding an 'x'.
  struct NoX : MuEdit::Filter {
    bool accept(MuEdit*, const char* text) override { return !strchr(text, 'x'); }
  };

}

TEST(MuEditWvw, SetTextKeepsAtMost256BytesOfWholeCharactersSilently)
{
  wvwbe::Tree t;
  MuEditWvw* e = edit(t);
  wvwbe::Events events;
  e->addObserver(&events);
  e->setText(std::string(300, 'a').c_str());
  EXPECT_EQ(std::string(e->getText().get()), std::string(256, 'a'));
  std::string twoByte;
  // Each é is two bytes in UTF-8, so 300 of them make 600 bytes, and the 256 kept are 128 whole
  // characters.
  for (int i = 0; i < 300; i++) twoByte += "é";
  e->setText(twoByte.c_str());
  EXPECT_EQ(std::string(e->getText().get()), twoByte.substr(0, 256));
  EXPECT_TRUE(events.seen.empty());
}

TEST(MuEditWvw, SelectionsAnswerTheLowerStartAndAPositiveLength)
{
  wvwbe::Tree t;
  MuEditWvw* e = edit(t);
  e->setText("abcdef");
  // Values no answer would give, so a call that leaves them untouched fails the checks.
  int start = -9, length = -9;
  // A length of -1 reaches to the end: from 2 in six characters, that is 4.
  e->setSelection(2, -1);
  e->getSelection(&start, &length);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(length, 4);
  e->setSelection(1, 2);
  e->getSelection(&start, &length);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(length, 2);
  // A start of -1 selects nothing, whatever the length.
  e->setSelection(-1, 3);
  e->getSelection(&start, &length);
  EXPECT_EQ(length, 0);
  // The user's selection from the cursor backwards.
  e->getEntry()->moveCursor(5, false);
  // Extends from 5 back to 1; the answer is turned round to start 1 and length 4.
  e->getEntry()->moveCursor(1, true);
  e->getSelection(&start, &length);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(length, 4);
}

TEST(MuEditWvw, AFilterThatRefusesKeepsThePreviousText)
{
  wvwbe::Tree t;
  MuEditWvw* e = edit(t);
  wvwbe::Events events;
  e->addObserver(&events);
  // Accepted while no filter is set, which shows that the later refusal is the filter's doing.
  EXPECT_TRUE(e->getEntry()->insertText("x", 'x'));
  NoX filter;
  e->setFilter(&filter);
  e->setText("ab");
  EXPECT_TRUE(e->getEntry()->insertText("c", 'c'));
  EXPECT_FALSE(e->getEntry()->insertText("x", 'x'));
  EXPECT_STREQ(e->getText().get(), "abc");
  // One event for the first "x" and one for "c"; neither setText nor the refused insertion adds
  // any.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"e:0", "e:0"}));
}

TEST(MuEditWvw, APasswordShowsStarsAndABackgroundColoursTheField)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuEditWvw* e = edit(s, MuEdit::Password);
    s.root->setChildPolicy(e, mui::MuLayout::Preferred, 0);
    s.layout();
    e->setText("sécret");
    // The stars are a matter of display: the element still answers the real text.
    EXPECT_STREQ(e->getText().get(), "sécret");
    EXPECT_TRUE(e->getEntry()->password);
    e->setBackground(mui::MuColour{250, 240, 100});
    s.settle();
    s.screenshot("MuEditWvw-password");
    rfb::Point field = e->getEntry()->getPosition();
    // Four pixels in from the right edge is past the six stars, so the pixel shows the background
    // and not a character.
    int right = field.x + e->getEntry()->width() - 4;
    EXPECT_EQ(s.at(e, right, field.y + e->getEntry()->height() / 2), rgb(250, 240, 100));
  });
}

TEST(MuEditWvw, TheUsersTypingNotifiesAndADragBackwardsSelectsFromTheLowerEnd)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuEditWvw* e = edit(s);
    s.root->setChildPolicy(e, mui::MuLayout::Preferred, 0);
    s.layout();
    e->setText("abcdef");
    wvwbe::Events events;
    e->addObserver(&events);
    s.settle();
    txtest::User user;
    user.focus(s.window->xWindow);
    rfb::Point field = e->getEntry()->getPosition();
    mui::MuPoint at = e->getPosition();
    int y = at.y + field.y + e->getEntry()->height() / 2;
    user.moveTo(s.window->xWindow, at.x + field.x + e->getEntry()->width() - 5, y);
    user.button(1, true);
    // The press lands beyond the last letter, which puts the cursor at 6. Waiting here makes sure
    // the press is handled before the drag begins.
    EXPECT_TRUE(txtest::runUntil([&] { return e->getEntry()->getCursor() == 6; }));
    // Two pixels in from the left edge is before the first letter, so the drag runs from 6 back to
    // 0.
    user.moveTo(s.window->xWindow, at.x + field.x + 2, y);
    user.button(1, false);
    int start = -1, length = -1;
    EXPECT_TRUE(txtest::runUntil([&] {
      e->getSelection(&start, &length);
      return length == 6;
    }));
    EXPECT_EQ(start, 0);
    user.keysym('z', true);
    user.keysym('z', false);
    EXPECT_TRUE(txtest::runUntil([&] { return strcmp(e->getText().get(), "z") == 0; }));
    // The key replaces all six selected characters, and that counts as one change, not as a
    // removal and an insertion.
    EXPECT_EQ(events.seen, std::vector<std::string>{"e:0"});
  });
}
