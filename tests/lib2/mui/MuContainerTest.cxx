/*
 * Exercises how containers find, hold and lay out their children, against a fake back end instead
 * of real widgets. A test builds a fake::Tree, whose dialog holds one panel, hangs elements below
 * that panel and checks lookups, child counts or sizes. Preferred sizes are planted in an
 * element's fake peer, from which the layout code reads them.
 */
#include "lib2/mui/MuContainer.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuContainerTest : public fake::Test {};

  TEST_F(MuContainerTest, PathsLeaveOutTheDialogAndFindTheElementBack) {
    fake::Tree t("newconn");
    MuLayout* row = MuLayout::create(t.panel, "row", MuLayout::Horizontal);
    MuButton* ok = MuButton::create(row, "ok", "OK");
    MuButton* empty = MuButton::create(row, "", "E");
    EXPECT_TRUE(t.dialog->getPath().isNull());
    EXPECT_STREQ("panel", t.panel->getPath());
    EXPECT_STREQ("panel.row.ok", ok->getPath());

    // A null path yields the element the search starts from, while an empty path looks for a child
    // with an empty name. So "panel.row." finds the button named "", but "" finds nothing, as the
    // dialog has no such child.
    struct Case {
      const char* path;
      MuElement* found;
    } cases[] = {
      {nullptr, t.dialog.get()},
      {"panel", t.panel},
      {"panel.row.ok", ok},
      {"panel.row.", empty},
      {"panel.row.missing", nullptr},
      {"panel.row.ok.more", nullptr},  // past a leaf
      {"", nullptr},
      {"newconn.panel", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, t.dialog->findChild(c.path)) << (c.path ? c.path : "null");
  }

  TEST_F(MuContainerTest, DuplicateSiblingNamesFindTheFirst) {
    fake::Tree t;
    MuButton* first = MuButton::create(t.panel, "b", "1");
    MuButton::create(t.panel, "b", "2");
    EXPECT_EQ(first, t.dialog->findChild("panel.b"));
  }

  TEST_F(MuContainerTest, SingleChildContainerKeepsOneChild) {
    fake::Tree t;
    MuFrame* frame = MuFrame::create(t.panel, "frame", "Title", MuFrame::Titled);
    EXPECT_EQ(MuSize(8, 8), frame->getMargin());
    MuButton* a = MuButton::create(frame, "a", "A");
    EXPECT_EQ(a, frame->childAt(0));
    EXPECT_EQ(a, frame->childAt(-1));
    EXPECT_EQ(nullptr, frame->childAt(1));
    // Adding the child that is already held must keep it. Deleting the old child first would leave
    // the frame with a dangling pointer.
    frame->addChild(a);
    EXPECT_EQ(a, frame->childAt(0));
    MuButton* b = MuButton::create(frame, "b", "B");  // replaces and deletes a
    EXPECT_EQ(1, frame->childCount());
    EXPECT_EQ(b, frame->childAt(0));
    frame->destroyChild(b);
    EXPECT_EQ(0, frame->childCount());
    frame->setMargin(3, 4);
    EXPECT_NE(nullptr, strstr(frame->dumpState().str(), "element Frame\ntype Titled\nmargin 3,4\n"));
    MuScroll* scroll = MuScroll::create(t.panel, "scroll", 5);
    EXPECT_NE(nullptr, strstr(scroll->dumpState().str(), "element Scroll\nstyle 5\nmargin 8,8\n"));
  }

  TEST_F(MuContainerTest, RemovalChecks) {
    fake::Tree t;
    MuFrame* frame = MuFrame::create(t.panel, "frame", nullptr, MuFrame::Plain);
    MuButton* other = MuButton::create(t.panel, "other", "O");
    // The frame is empty here and the button belongs to the panel, so the held child cannot match.
    EXPECT_DEATH(frame->removeChild(other), "Assertion 'element == child.get\\(\\)' failed");
    EXPECT_DEATH(frame->destroyChild(nullptr), "Assertion 'element' failed");
  }

  TEST_F(MuContainerTest, ResizingLaysOutAgain) {
    fake::Tree t;
    t.panel->spacing = 0;
    MuButton* b = MuButton::create(t.panel, "b", "B");
    fake::peer(b)->prefHeight = 10;
    t.panel->setSize(MuSize(50, 100));
    EXPECT_EQ(MuSize(50, 10), b->getSize());
    fake::peer(b)->prefHeight = 30;
    // The panel keeps its size, so the new preferred height is picked up through an explicit
    // layout pass.
    t.panel->updateLayout();
    EXPECT_EQ(MuSize(50, 30), b->getSize());
  }

}
