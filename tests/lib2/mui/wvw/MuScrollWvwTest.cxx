/*
 * Checks the arithmetic of a scroll area: the width its child gets, the sizes of view and content,
 * and the size the area asks for. area() fills it with a column of buttons; in a tree 200 high one
 * button fits and twenty overflow, which costs the column the 16 pixels of the bar. Style 1
 * scrolls vertically and 4 adds a border.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuScrollWvw.h"

using mui::MuScrollWvw;
using wvwbe::rgb;

namespace {

  // A scroll area filling the tree, holding a column of n buttons.
  MuScrollWvw* area(wvwbe::Tree& t, int style, int buttons, mui::MuLayout** column = nullptr) {
    auto* s = static_cast<MuScrollWvw*>(mui::MuScroll::create(t.root.get(), "scroll", style));
    t.root->setChildPolicy(s, mui::MuLayout::Stretch, 1);
    t.layout();
    mui::MuLayout* c = mui::MuLayout::create(s, "column", mui::MuLayout::Vertical);
    for (int i = 0; i < buttons; i++) mui::MuButton::create(c, "b", "Button");
    // The buttons came after the column was created, so whether it overflows has to be worked out
    // anew.
    s->layoutChildren();
    if (column) *column = c;
    return s;
  }

}

TEST(MuScrollWvw, AVerticalAreaNarrowsOnlyAChildThatOverflows)
{
  wvwbe::Tree t(300, 200);
  struct Case { int style, buttons, width; };
  // The room is 300 - 4 less the margins and the border on both sides.
  int m = mui::Mui::metrics().frameMargin;
  // With a margin of 4 the widths are 288 and 272 without a border, 284 and 268 with its 2 pixels
  // on each side.
  for (Case c : {Case{1, 1, 296 - 2 * m}, Case{1, 20, 296 - 2 * m - 16},
                 Case{1 | 4, 1, 296 - 2 * (m + 2)}, Case{1 | 4, 20, 296 - 2 * (m + 2) - 16}}) {
    mui::MuLayout* column;
    MuScrollWvw* s = area(t, c.style, c.buttons, &column);
    EXPECT_EQ(column->getSize().width, c.width) << c.style << " " << c.buttons;
    int b = (c.style & 4) ? 2 : 0;
    EXPECT_EQ(column->getPosition(), mui::MuPoint(m + b, m + b));
    // A column 500 high with a margin of 4 and a border of 2 makes the content 512 high.
    EXPECT_EQ(s->getContent()->height(), column->getSize().height + 2 * (m + b));
    t.root->destroyChild(s);
  }
}

TEST(MuScrollWvw, TheViewLeavesFourPixelsRightAndBelowWithOrWithoutABorder)
{
  wvwbe::Tree t(300, 200);
  for (int style : {1, 1 | 4}) {
    MuScrollWvw* s = area(t, style, 1);
    EXPECT_EQ(s->getView()->width(), 296);
    EXPECT_EQ(s->getView()->height(), 196);
    int inset = (style & 4) ? 2 : 0;
    // The border shifts the view but does not shrink it.
    EXPECT_EQ(s->getView()->getPosition(), rfb::Point(inset, inset));
    t.root->destroyChild(s);
  }
}

TEST(MuScrollWvw, PreferredSizesMakeRoomForTheBarOfTheScrollingAxis)
{
  wvwbe::Tree t(300, 200);
  mui::MuLayout* column;
  MuScrollWvw* s = area(t, 1, 3, &column);
  s->setMargin(2, 3);
  // Across: twice the margin of 2, the bar's 16, and the column's width when it has practically
  // unlimited room.
  EXPECT_EQ(s->preferredWidth(100), 4 + 16 + column->preferredWidth(99999));
  // Down: twice the margin of 3 and no bar; the column is measured at the 96 pixels left between
  // the side margins.
  EXPECT_EQ(s->preferredHeight(100), 6 + column->preferredHeight(100 - 4));
}

TEST(MuScrollWvw, AnOverflowingAreaShowsItsBarOnItsBackground)
{
  txtest::inChild([] {
    wvwbe::Shown sh(300, 200);
    MuScrollWvw* s = area(sh, 1 | 4, 20);
    s->setBackground(mui::MuColour{250, 250, 210});
    sh.settle();
    sh.screenshot("MuScrollWvw");
    EXPECT_EQ(sh.at(s, 0, 100), rgb(165, 165, 165));
    EXPECT_EQ(sh.at(s, 1, 100), rgb(238, 238, 238));
    EXPECT_EQ(sh.at(s, 5, 5), rgb(250, 250, 210));
    // The bar at the right of the view.
    EXPECT_NE(sh.at(s, 2 + 296 - 8, 100), rgb(250, 250, 210));
  });
}
