/*
 * Checks what a static element hands to its label widget: the text after escaping and shortening,
 * the font face, and the pixels of a rule or a background. The element keeps the caller's text
 * apart from the widget's, so a text cut for a small width comes back whole when there is room;
 * shown() reads the widget's side. Tests that need pixels or focus open a window in
 * txtest::inChild, the others make do with a tree.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib1/plat/Configuration.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuStaticWvw.h"
#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLabelMarkedUp.h"

#include <X11/keysym.h>

using mui::MuStatic;
using mui::MuStaticWvw;
using wvwbe::rgb;

namespace {

  MuStaticWvw* text(wvwbe::Tree& t, const char* s, int type = MuStatic::Text) {
    return static_cast<MuStaticWvw*>(MuStatic::create(t.root.get(), "s", s, type));
  }

  qnutil::Font* font(const char* name) { return qnutil::Font::get(name).get(); }

  const char* shown(MuStaticWvw* s) { return s->getLabelWidget()->getText(); }

  const char* longText = "A rather long text that cannot fit into sixty pixels";

}

TEST(MuStaticWvw, ACaretIsShownAsItself)
{
  wvwbe::Tree t;
  MuStaticWvw* s = text(t, "^b");
  // The label widget reads markup, in which a caret is special, so the element doubles it. The
  // width below is that of a single caret, and getLabel() still returns the caller's text.
  EXPECT_STREQ(shown(s), "^^b");
  EXPECT_EQ(s->getLabelWidget()->getPreferredWidth(), font("helv15")->textWidth("^b"));
  EXPECT_STREQ(s->getLabel(), "^b");
}

TEST(MuStaticWvw, ANoWrapLeftTextIsShortenedToTheWidthLessEight)
{
  wvwbe::Tree t;
  for (int type : {MuStatic::Text, MuStatic::LeftText, MuStatic::CenteredText, MuStatic::RightText}) {
    MuStaticWvw* s = text(t, "");
    s->setSize(mui::MuSize(60, 20));
    s = static_cast<MuStaticWvw*>(MuStatic::create(t.root.get(), "n", nullptr, type));
    // The width is set before the text, since it decides how much of the text is kept.
    s->setSize(mui::MuSize(60, 20));
    s->setText(longText, false, true);
    std::string now = shown(s);
    // Centred and right-aligned texts are left whole, even where they are wider than the element.
    if (type == MuStatic::CenteredText || type == MuStatic::RightText) {
      EXPECT_EQ(now, longText) << type;
      continue;
    }
    ASSERT_GT(now.size(), 3u);
    // The ellipsis takes three bytes in UTF-8, hence the 3 here and in the size check above.
    EXPECT_EQ(now.substr(now.size() - 3), "…") << type;
    // 52 is the width of 60 less 8.
    EXPECT_LE(font("helv15")->textWidth(now.c_str()), 52);
    // One more character would not have fitted.
    std::string more = std::string(longText).substr(0, now.size() - 3 + 1) + "…";
    EXPECT_GT(font("helv15")->textWidth(more.c_str()), 52);
  }
}

TEST(MuStaticWvw, AStaticThatGrowsGetsItsWholeTextBack)
{
  wvwbe::Tree t;
  MuStaticWvw* s = text(t, "");
  s->setSize(mui::MuSize(60, 20));
  s->setText(longText, false, true);
  EXPECT_STRNE(shown(s), longText);
  s->setSize(mui::MuSize(1000, 20));
  EXPECT_STREQ(shown(s), longText);
  // Shrinks again from the whole text; the 12 pixels left after the 8 are taken off reduce it to
  // its first letter.
  s->setSize(mui::MuSize(20, 20));
  EXPECT_STREQ(shown(s), "A…");
}

TEST(MuStaticWvw, HeadingsAndBoldTextsTakeTheBoldFaces)
{
  wvwbe::Tree t;
  MuStaticWvw* heading = text(t, "Title", MuStatic::Heading);
  EXPECT_EQ(heading->getLabelWidget()->getStyle()->font, font("helvB15"));
  heading->setFontSize(16);
  EXPECT_EQ(heading->getLabelWidget()->getStyle()->font, font("helvB16"));
  MuStaticWvw* plain = text(t, "Plain");
  plain->setFontSize(16);
  EXPECT_EQ(plain->getLabelWidget()->getStyle()->font, font("helv16"));
  // The bold flag selects the 15-pixel bold face, although size 16 was set before.
  plain->setText("Bold", true);
  EXPECT_EQ(plain->getLabelWidget()->getStyle()->font, font("helvB15"));
  // Leaving the flag out keeps the current face and does not turn bold off.
  plain->setText("Still bold");
  EXPECT_EQ(plain->getLabelWidget()->getStyle()->font, font("helvB15"));
}

TEST(MuStaticWvw, ARuleIsTwoEtchedPixelsAndTakesNoFocus)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    mui::MuButton* before = mui::MuButton::create(s.root.get(), "before", "Before");
    MuStatic* rule = MuStatic::create(s.root.get(), "rule", nullptr, MuStatic::HorizontalLine);
    mui::MuButton* after = mui::MuButton::create(s.root.get(), "after", "After");
    s.layout();
    EXPECT_EQ(rule->preferredHeight(300), 2);
    EXPECT_EQ(rule->getSize(), mui::MuSize(300, 2));
    s.settle();
    s.screenshot("MuStaticWvw-rule");
    // The upper pixel row is the dark one and the lower the light one, which together look etched.
    EXPECT_EQ(s.at(rule, 150, 0), rgb(165, 165, 165));
    EXPECT_EQ(s.at(rule, 150, 1), rgb(238, 238, 238));
    EXPECT_EQ(s.at(rule, 0, 1), rgb(238, 238, 238));

    // Tab goes from the first button past the rule to the second.
    s.tapOn(before, XK_Tab);
    EXPECT_TRUE(txtest::runUntil([&] { return after->hasFocus(); }));
    EXPECT_FALSE(rule->hasFocus());
  });
}

TEST(MuStaticWvw, LayoutDebuggingDrawsEachStaticOnItsOwnBackground)
{
  txtest::inChild([] {
    plat::Configuration::global()->set("_DebugLayout", "1", 100);
    // The debugging backgrounds are random; a fixed seed makes the two colours the same in every
    // run.
    srand(11);
    wvwbe::Shown s;
    MuStatic* a = MuStatic::create(s.root.get(), "a", "first");
    MuStatic* b = MuStatic::create(s.root.get(), "b", "second");
    s.layout();
    s.settle();
    s.screenshot("MuStaticWvw-debug");
    // Sampled in the top right corner, away from the short texts, so that the background is read
    // and not a letter.
    unsigned long ca = s.at(a, a->getSize().width - 1, 0), cb = s.at(b, b->getSize().width - 1, 0);
    EXPECT_NE(ca, rgb(216, 216, 216));
    EXPECT_NE(ca, cb);
    plat::Configuration::global()->set("_DebugLayout", "0", 100);
  });
}

TEST(MuStaticWvw, AStaticIsTransparentWithoutLayoutDebugging)
{
  txtest::inChild([] {
    wvwbe::Shown s;
    MuStatic* a = MuStatic::create(s.root.get(), "a", "first");
    s.layout();
    s.settle();
    // The same corner now shows the window's own grey through the static.
    EXPECT_EQ(s.at(a, a->getSize().width - 1, 0), rgb(216, 216, 216));
  });
}
