/*
 * Checks that the model tree of layouts and the widget tree behind it stay in step when elements
 * are created, destroyed or resized. The tests change one side and read the other through
 * MuCommonWvw::widgetOf. None of them asks for a layout pass, so the new placement has to come
 * from the change itself.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/MuStatic.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/wvw/WLayout.h"

using mui::MuCommonWvw;

namespace {

  wvw::WLayout* layoutOf(mui::MuElement* e) {
    // The cast is unchecked: pass only elements whose widget is a WLayout.
    return static_cast<wvw::WLayout*>(MuCommonWvw::widgetOf(e));
  }

}

TEST(MuLayoutWvw, AChildGoesLastInTheLayoutWidgetAndIsPlacedAtOnce)
{
  wvwbe::Tree t;
  mui::MuStatic* a = mui::MuStatic::create(t.root.get(), "a", "first");
  mui::MuStatic* b = mui::MuStatic::create(t.root.get(), "b", "second");
  wvw::WLayout* w = layoutOf(t.root.get());
  // A wrong count ends the test here, before child(1) is asked for.
  ASSERT_EQ(w->childCount(), 2);
  EXPECT_EQ(w->child(1), MuCommonWvw::widgetOf(b));
  // With a 20 high and a spacing of 4, b would start at 24.
  EXPECT_EQ(b->getPosition().y, a->getSize().height + t.root->spacing);
  EXPECT_EQ(b->getSize().width, 300);
  EXPECT_GT(b->getSize().height, 0);
}

TEST(MuLayoutWvw, RemovingAChildTakesItsWidgetOutAndLaysTheRestOutAgain)
{
  wvwbe::Tree t;
  mui::MuStatic* a = mui::MuStatic::create(t.root.get(), "a", "first");
  mui::MuStatic* b = mui::MuStatic::create(t.root.get(), "b", "second");
  t.root->destroyChild(a);
  wvw::WLayout* w = layoutOf(t.root.get());
  ASSERT_EQ(w->childCount(), 1);
  EXPECT_EQ(w->child(0), MuCommonWvw::widgetOf(b));
  // With a gone, b moves to the top and no spacing is left above it.
  EXPECT_EQ(b->getPosition().y, 0);
}

TEST(MuLayoutWvw, ResizingTheWidgetLaysTheChildrenOut)
{
  wvwbe::Tree t;
  mui::MuStatic* a = mui::MuStatic::create(t.root.get(), "a", "first");
  // The size goes to the widget, past the model, and must still reach the child.
  MuCommonWvw::widgetOf(t.root.get())->setSize(120, 80);
  EXPECT_EQ(a->getSize().width, 120);
}

TEST(MuLayoutWvw, NestedLayoutsGoWithTheirWidgets)
{
  wvwbe::Tree t;
  mui::MuLayout* inner = mui::MuLayout::create(t.root.get(), "inner", mui::MuLayout::Horizontal);
  mui::MuStatic::create(inner, "x", "x");
  mui::MuStatic::create(inner, "y", "y");
  EXPECT_EQ(layoutOf(inner)->childCount(), 2);
  t.root->destroyChild(inner);
  // The inner layout was the root's only child; its two statics were never counted here.
  EXPECT_EQ(layoutOf(t.root.get())->childCount(), 0);
}

TEST(MuLayoutWvw, EmptyingALiveLayoutTakesEveryWidgetOut)
{
  wvwbe::Tree t;
  mui::MuLayout* rows = mui::MuLayout::create(t.root.get(), "rows", mui::MuLayout::Vertical);
  mui::MuLayout* row = mui::MuLayout::create(rows, "row", mui::MuLayout::Horizontal);
  mui::MuStatic::create(row, "x", "x");
  mui::MuStatic::create(rows, "y", "y");
  rows->destroyChildren();
  EXPECT_EQ(layoutOf(rows)->childCount(), 0);
  // A new row stands alone in the widget.
  mui::MuStatic* z = mui::MuStatic::create(rows, "z", "z");
  ASSERT_EQ(layoutOf(rows)->childCount(), 1);
  EXPECT_EQ(layoutOf(rows)->child(0), MuCommonWvw::widgetOf(z));
}
