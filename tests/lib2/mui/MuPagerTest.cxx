/*
 * Covers how a pager keeps its current page valid while pages are removed, and how changes by the
 * program differ from those by the user. setPage() ignores an index that is out of range and tells
 * no observer; selectPage() notifies and asserts on a bad index.
 */
#include "lib2/mui/MuPager.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuPagerTest : public fake::Test {
  protected:
    MuPager* pager(int pages, int current) {
      MuPager* p = MuPager::create(t.panel, "pager", 0);
      for (int i = 0; i < pages; i++) {
        std::string name = "p" + std::to_string(i);
        MuLayout::create(p, name.c_str(), MuLayout::Vertical);
      }
      p->setPage(current);
      return p;
    }
    fake::Tree t;
  };

  TEST_F(MuPagerTest, RemovingAPageMovesTheCurrentIndex) {
    struct Case {
      // Removing a page before the current one shifts the index down, removing one after it does
      // not. Removing the current page 2 leads to 1, but from 0 it stays at 0.
      int current, removed, after;
    } cases[] = {{2, 1, 1}, {2, 2, 1}, {2, 3, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
      MuPager* p = pager(4, c.current);
      p->removeChild(p->childAt(c.removed));
      EXPECT_EQ(c.after, p->currentPage()) << c.current << "/" << c.removed;
      EXPECT_EQ(3, p->childCount());
      t.panel->destroyChild(p);
    }
  }

  TEST_F(MuPagerTest, ProgramAndUserChoices) {
    MuPager* p = pager(3, 0);
    fake::Recorder r;
    p->addObserver(&r);
    p->setPage(5);
    EXPECT_EQ(0, p->currentPage());
    p->setPage(2);
    EXPECT_TRUE(r.own.empty());
    EXPECT_FALSE(p->childAt(0)->isShown());
    EXPECT_TRUE(p->childAt(2)->isShown());
    p->selectPage(1);
    EXPECT_EQ(std::vector<std::string>{"pager:0"}, r.own);
    EXPECT_TRUE(p->childAt(1)->isShown());
    EXPECT_FALSE(p->childAt(2)->isShown());
    // The death check runs in a child process, so this pager survives and is still on page 1
    // below.
    EXPECT_DEATH(p->selectPage(5), "Assertion 'isValid\\(i\\)' failed");
    EXPECT_NE(nullptr, strstr(p->dumpState().str(), "element Pager\npage 1\n"));
  }

  TEST_F(MuPagerTest, TitlesAndListing) {
    MuPager* p = pager(2, 0);
    p->setPageTitle(p->childAt(1), "Second");
    // A title for an element that is no page is dropped silently, whereas removeChild() below
    // aborts on a stranger.
    p->setPageTitle(t.panel, "not a page");
    EXPECT_STREQ("0:\n1:Second\n", p->dumpItems().str());
    p->destroyChildren();
    EXPECT_EQ(0, p->childCount());
    EXPECT_EQ(0, p->currentPage());
    MuButton* stranger = MuButton::create(t.panel, "s", "S");
    EXPECT_DEATH(p->removeChild(stranger), "Assertion 'i != pages.end\\(\\)' failed");
  }

}
