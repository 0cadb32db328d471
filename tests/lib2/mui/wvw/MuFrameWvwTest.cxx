/*
 * Checks how a frame draws its lines and background and how it places and measures its child. The
 * drawing tests read single pixels of a shown window, and the geometry tests compare positions and
 * sizes in a Tree without one. The sums rest on the margin, a border of 2 pixels on each side and
 * 10 more for a title.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuStatic.h"

using mui::MuFrame;
using wvwbe::rgb;

namespace {

  const unsigned long background = rgb(216, 216, 216), dark = rgb(165, 165, 165),
                      light = rgb(238, 238, 238), black = 0;

  // A frame across the window, 40 high, below the frames made before.
  MuFrame* frame(wvwbe::Tree& t, int type, const char* title = nullptr) {
    MuFrame* f = MuFrame::create(t.root.get(), "frame", title, type);
    // The fixed height lets tests name exact rows: 0 is the top one and 39 the bottom one.
    t.root->setChildPolicy(f, mui::MuLayout::Fixed, 40);
    t.layout();
    return f;
  }

}

TEST(MuFrameWvw, LinesAndBordersFollowTheFrameType)
{
  txtest::inChild([] {
    struct Case { int type; int x, y; unsigned long colour; };
    // A footer has its line on top and a header at the bottom. A border is two pixels thick: dark
    // at columns 0 and 299, light just inside at column 1 and row 38.
    const Case cases[] = {
      {MuFrame::Footer, 100, 0, dark},   {MuFrame::Footer, 100, 39, background},
      {MuFrame::Header, 100, 39, black}, {MuFrame::Header, 100, 0, background},
      {MuFrame::Bordered, 0, 20, dark},  {MuFrame::Bordered, 1, 20, light},
      {MuFrame::Bordered, 299, 20, dark}, {MuFrame::Bordered, 100, 38, light},
      {MuFrame::Plain, 100, 0, background}, {MuFrame::Plain, 0, 20, background},
    };
    for (const Case& c : cases) {
      // A fresh window for each case keeps the frame at the top, since another frame in the same
      // root would go below it.
      wvwbe::Shown s;
      MuFrame* f = frame(s, c.type);
      s.settle();
      EXPECT_EQ(s.at(f, c.x, c.y), c.colour) << "type " << c.type << " at " << c.x << "," << c.y;
      if (c.type == MuFrame::Bordered && c.x == 0) s.screenshot("MuFrameWvw-bordered");
    }
  });
}

TEST(MuFrameWvw, ABackgroundFillsAPlainFrameButNotATitledOne)
{
  txtest::inChild([] {
    for (int type : {MuFrame::Plain, MuFrame::Bordered, MuFrame::Titled}) {
      wvwbe::Shown s;
      MuFrame* f = frame(s, type, "Group");
      f->setBackground(mui::MuColour{10, 200, 30});
      s.settle();
      unsigned long expected = type == MuFrame::Titled ? background : rgb(10, 200, 30);
      // The point is well inside the frame, away from border and title, so it shows the fill
      // alone.
      EXPECT_EQ(s.at(f, 100, 30), expected) << type;
      if (type == MuFrame::Bordered) {
        // The fill does not cover the border: its inner light line is still there.
        EXPECT_EQ(s.at(f, 1, 30), light);
      }
      if (type == MuFrame::Titled) s.screenshot("MuFrameWvw-titled");
    }
  });
}

TEST(MuFrameWvw, ATitlePlacesTheChildTenPixelsLower)
{
  wvwbe::Tree t;
  MuFrame* titled = frame(t, MuFrame::Titled, "Group");
  // Same type but no title, so the difference between the two frames is the title's space alone.
  MuFrame* untitled = frame(t, MuFrame::Titled, nullptr);
  mui::MuStatic* a = mui::MuStatic::create(titled, "a", "inside");
  mui::MuStatic* b = mui::MuStatic::create(untitled, "b", "inside");
  int m = titled->getMargin().height;
  EXPECT_EQ(b->getPosition().y, m + 2);
  EXPECT_EQ(a->getPosition().y, m + 2 + 10);
  // With a margin of 4, say, the children start at 6 and 16, and the titled one is 40 - 12 - 10 =
  // 18 high.
  EXPECT_EQ(a->getSize().height, 40 - 2 * (m + 2) - 10);
  EXPECT_EQ(titled->preferredHeight(200), untitled->preferredHeight(200) + 10);
}

TEST(MuFrameWvw, PreferredSizeIsTheChildsInsideMarginAndBorder)
{
  wvwbe::Tree t;
  MuFrame* f = frame(t, MuFrame::Bordered);
  f->setMargin(3, 5);
  // With no child, margin and border alone remain: 2 * (3 + 2) = 10.
  EXPECT_EQ(f->preferredWidth(100), 2 * (3 + 2));
  mui::MuStatic* s = mui::MuStatic::create(f, "s", "text");
  // The argument is the size in the other direction, so it shrinks by the other margin: the
  // child's width is asked for a height of 100 - 14 = 86, its height below for a width of 100 - 10
  // = 90.
  EXPECT_EQ(f->preferredWidth(100), 2 * (3 + 2) + s->preferredWidth(100 - 2 * (5 + 2)));
  EXPECT_EQ(f->preferredHeight(100), 2 * (5 + 2) + s->preferredHeight(100 - 2 * (3 + 2)));
}

TEST(MuFrameWvw, ANewChildReplacesTheOldOneInTheWidgetToo)
{
  wvwbe::Tree t;
  MuFrame* f = frame(t, MuFrame::Plain);
  mui::MuStatic::create(f, "a", "one");
  mui::MuStatic* b = mui::MuStatic::create(f, "b", "two");
  // A frame holds one child, so creating the second takes the first one's place at index 0 instead
  // of adding to it.
  EXPECT_EQ(f->childAt(0), b);
  EXPECT_EQ(f->childCount(), 1);
}
