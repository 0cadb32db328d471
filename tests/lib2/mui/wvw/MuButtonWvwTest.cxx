/*
 * Checks the back-end's buttons: their size, label text, activation, link colours and images.
 * Tests of plain state use a Tree and call the element directly, while those that need a pointer,
 * keys or pixels use Shown inside inChild. Activations are collected by an observer on the root,
 * which the buttons' events reach, so one list shows both who notified and how often.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/wvw/MuButtonWvw.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/wvw/WDynamicButton.h"
#include "lib2/wvw/WImageBorder.h"
#include "lib2/wvw/WImageButton.h"
#include "lib2/wvw/WLabelButton.h"

#include <X11/keysym.h>

using mui::MuButton;
using mui::MuButtonWvw;
using wvwbe::rgb;

namespace {

  // Laying out after each creation gives the button its place and size at once; the tests read
  // both to aim the pointer and scan pixels.
  MuButton* button(wvwbe::Tree& t, const char* name, const char* label, int type = MuButton::Text,
                   int flags = 0) {
    MuButton* b = MuButton::create(t.root.get(), name, label, type, flags);
    t.root->setChildPolicy(b, mui::MuLayout::Preferred | mui::MuLayout::Start, 0);
    t.layout();
    return b;
  }

  // The casts are unchecked, so this is for text buttons, whose widget is a WLabelButton; an image
  // button has another widget class.
  const char* shownText(MuButton* b) {
    return static_cast<wvw::WLabelButton*>(static_cast<MuButtonWvw*>(b)->getWidget())
      ->getLabel()
      ->getText();
  }

  // Whether the colour shows anywhere in the element's area.
  bool shows(wvwbe::Shown& s, mui::MuElement* e, unsigned long colour) {
    // The match is exact, so blended pixels at the edges of letters do not count, and a single
    // pure one is enough.
    mui::MuSize size = e->getSize();
    for (int y = 0; y < size.height; y++)
      for (int x = 0; x < size.width; x++)
        if (s.at(e, x, y) == colour) return true;
    return false;
  }

}

TEST(MuButtonWvw, ATextButtonIsAtLeastTheLeastButtonSize)
{
  wvwbe::Tree t;
  MuButton* b = button(t, "b", "x");
  EXPECT_GE(b->preferredWidth(0), 68);
  EXPECT_GE(b->preferredHeight(0), 24);
  MuButton* wide = button(t, "wide", "A label much wider than the least width of a button");
  // The margin of 100 shows that the label, and not the least width, decides here.
  EXPECT_GT(wide->preferredWidth(0), 68 + 100);
}

TEST(MuButtonWvw, MnemonicMarkersAreNotShown)
{
  wvwbe::Tree t;
  struct Case { const char* label; const char* shown; };
  // A single & is dropped and a doubled one shows as one, so "A&&B" reads "A&B". The element's own
  // label keeps the markers.
  for (const Case& c : {Case{"&Save", "Save"}, Case{"Sa&ve", "Save"}, Case{"A&&B", "A&B"},
                        Case{"Plain", "Plain"}}) {
    MuButton* b = button(t, "b", c.label);
    EXPECT_STREQ(shownText(b), c.shown) << c.label;
    EXPECT_STREQ(b->getLabel(), c.label);
    b->setText("&Other");
    EXPECT_STREQ(shownText(b), "Other");
  }
}

TEST(MuButtonWvw, AClickActivatesAndTabSkipsAButtonThatTakesNoFocus)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuButton* first = button(s, "first", "One");
    // Flag 2 makes the button take no focus, so Tab goes from the first straight to the last.
    MuButton* skipped = button(s, "skipped", "Two", MuButton::Text, 2);
    MuButton* last = button(s, "last", "Three");
    wvwbe::Events events;
    s.root->addObserver(&events);
    s.settle();
    s.screenshot("MuButtonWvw-buttons");
    s.tapOn(first, XK_Tab);
    EXPECT_TRUE(txtest::runUntil([&] { return last->hasFocus(); }));
    EXPECT_FALSE(skipped->hasFocus());

    txtest::User user;
    // The button is a child of the root, which sits at the window's top-left, so its position
    // serves as window coordinates.
    mui::MuPoint p = skipped->getPosition();
    user.moveTo(s.window->xWindow, p.x + 10, p.y + 10);
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return !events.seen.empty(); }));
    s.settle();
    // Taking no focus is not the same as being disabled: the click still activates. The list also
    // shows that moving the focus sent no event.
    EXPECT_EQ(events.seen, std::vector<std::string>{"skipped:1"});
  });
}

TEST(MuButtonWvw, AHyperlinkIsRedWhileThePointerIsOverItOrItHasTheFocus)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuButton* other = button(s, "other", "Other");
    MuButton* link = button(s, "link", "A link", MuButton::Hyperlink);
    const unsigned long blue = rgb(56, 56, 200), red = rgb(200, 0, 0);
    s.settle();
    EXPECT_TRUE(shows(s, link, blue));
    EXPECT_FALSE(shows(s, link, red));
    s.screenshot("MuButtonWvw-link");

    txtest::User user;
    mui::MuPoint p = link->getPosition();
    user.moveTo(s.window->xWindow, p.x + 5, p.y + 5);
    // Settling inside the condition lets a repaint finish before each scan of the link's pixels.
    EXPECT_TRUE(txtest::runUntil([&] { s.settle(); return shows(s, link, red); }));
    s.screenshot("MuButtonWvw-link-hovered");
    EXPECT_FALSE(shows(s, link, blue));
    // The far corner of the 300 by 200 window takes the pointer off the link, so the red seen
    // further down comes from the focus alone.
    user.moveTo(s.window->xWindow, 290, 190);
    EXPECT_TRUE(txtest::runUntil([&] { s.settle(); return shows(s, link, blue); }));

    user.focus(s.window->xWindow);
    link->setFocus();
    s.settle();
    EXPECT_TRUE(shows(s, link, red));
    other->setFocus();
    s.settle();
    EXPECT_TRUE(shows(s, link, blue));
  });
}

TEST(MuButtonWvw, AnImageButtonWithStateFlagsHasOnlyThoseStates)
{
  wvwbe::Tree t;
  // For an image button the label argument names the image.
  auto* b = static_cast<MuButtonWvw*>(button(t, "img", "statusInfo", MuButton::Image, 4 | 16 | 64));
  auto* db = dynamic_cast<wvw::WDynamicButton*>(b->getWidget());
  ASSERT_NE(db, nullptr);
  // The normal state shows; hover falls back to it, pressed has its own.
  ASSERT_EQ(db->childCount(), 2);
  b->setText("&Go");
  // The text has to reach the label of each state's border, not just the one now showing, or it
  // would change when the button is pressed.
  for (int i = 0; i < db->childCount(); i++) {
    auto* border = dynamic_cast<wvw::WImageBorder*>(db->child(i));
    ASSERT_NE(border, nullptr);
    auto* label = dynamic_cast<wvw::WLabel*>(border->child(0));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getText(), "Go");
  }
  b->setImage("statusWarning", mui::MuSize());
  // A new image replaces the pictures of the existing states and adds no state.
  EXPECT_EQ(db->childCount(), 2);
  b->setImageBorders(mui::MuRect{4, 4, 4, 4});
}

TEST(MuButtonWvw, APlainImageButtonShowsItsImage)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    auto* b = static_cast<MuButtonWvw*>(button(s, "img", "statusInfo", MuButton::Image));
    auto* ib = dynamic_cast<wvw::WImageButton*>(b->getWidget());
    ASSERT_NE(ib, nullptr);
    ASSERT_NE(ib->getContent(), nullptr);
    rfb::Point image = ib->getContent()->getPreferredSize();
    // A width above zero shows that the name led to an actual image.
    EXPECT_GT(image.x, 0);
    EXPECT_GE(b->preferredWidth(0), image.x);
    wvwbe::Events events;
    s.root->addObserver(&events);
    s.settle();
    s.screenshot("MuButtonWvw-image");
    txtest::User user;
    // The button is the root's first child, so a point near the window's corner hits it.
    user.moveTo(s.window->xWindow, 5, 5);
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"img:1"});
  });
}
