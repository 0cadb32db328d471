/*
 * Checks that the pager's model, its current page and page elements, agrees with the tab widget,
 * and that pages have the position where they are drawn. pager() builds the same three pages for
 * each test, in a style with tabs or without. A page set by the program moves the tab silently,
 * while a click or Control+Tab notifies observers once for each change. In the styles without tabs
 * getTabs() is null, so the tab helpers work only with the Tabs style.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuPagerWvw.h"
#include "lib2/wvw/WTabSheets.h"

#include <X11/keysym.h>

using mui::MuPagerWvw;

namespace {

  // A pager filling the tree with three pages "first" to "third".
  MuPagerWvw* pager(wvwbe::Tree& t, int style) {
    auto* p = static_cast<MuPagerWvw*>(mui::MuPager::create(t.root.get(), "pager", style));
    t.root->setChildPolicy(p, mui::MuLayout::Stretch, 1);
    // The pager is stretched over the tree before the first page is created in it.
    t.layout();
    for (const char* name : {"first", "second", "third"}) {
      mui::MuLayout* page = mui::MuLayout::create(p, name, mui::MuLayout::Vertical);
      mui::MuStatic::create(page, "text", name);
    }
    return p;
  }

  const char* tabText(MuPagerWvw* p, int i) { return p->getTabs()->getTab(i)->getLabel()->getText(); }

  // Where a tab is in the window.
  rfb::Point tabAt(wvwbe::Shown& s, MuPagerWvw* p, int i) {
    // Takes a point just inside the tab's corner and converts it to canvas coordinates, which the
    // pointer can then be moved to.
    return p->getTabs()->getTab(i)->translateTo(rfb::Point(8, 6), &s.canvas);
  }

}

TEST(MuPagerWvw, ATabShowsTheElementNameUntilATitleIsSet)
{
  wvwbe::Tree t;
  MuPagerWvw* p = pager(t, MuPagerWvw::Tabs);
  EXPECT_STREQ(tabText(p, 1), "second");
  p->setPageTitle(p->childAt(1), "Second page");
  EXPECT_STREQ(tabText(p, 1), "Second page");
  EXPECT_STREQ(tabText(p, 0), "first");
}

TEST(MuPagerWvw, TheProgramsPageMovesTheTabSilently)
{
  wvwbe::Tree t;
  MuPagerWvw* p = pager(t, MuPagerWvw::Tabs);
  wvwbe::Events events;
  p->addObserver(&events);
  // The first page is current without any call to setPage.
  EXPECT_EQ(p->getTabs()->getCurrentSheet(), 0);
  p->setPage(2);
  EXPECT_EQ(p->getTabs()->getCurrentSheet(), 2);
  EXPECT_TRUE(p->childAt(2)->isShown());
  EXPECT_FALSE(p->childAt(0)->isShown());
  EXPECT_TRUE(events.seen.empty());
  // Removing the shown page shows the model's new current page.
  p->destroyChild(p->childAt(2));
  // Index 2 is gone with its page. Which of the two others follows is left to the model; the tabs
  // only have to agree with it.
  EXPECT_EQ(p->getTabs()->getCurrentSheet(), p->currentPage());
  EXPECT_EQ(p->getTabs()->getSheetCount(), 2);
}

// A page's position, and so where the dialog has what it holds (a
// superbox's pop-up, the test channel's positions), counts the row of tabs
// its sheet lies below.
TEST(MuPagerWvw, APageUnderTabsIsPlacedBelowTheTabs)
{
  wvwbe::Tree t(300, 200);
  MuPagerWvw* p = pager(t, MuPagerWvw::Tabs);
  p->setPage(1);
  wvw::WTabSheets* tabs = p->getTabs();
  rfb::Point content = tabs->getContentPosition();
  // The content may overlap the tab by one pixel: below a tab 24 high it may start at 23.
  EXPECT_GE(content.y, tabs->getTab(1)->height() - 1);
  EXPECT_EQ(p->childAt(1)->getPosition(), mui::MuPoint(content.x, content.y));
  mui::MuElement* text = static_cast<mui::MuLayout*>(p->childAt(1))->childAt(0);
  // Where the widget tree really puts the text, measured from the origin of the tab widget.
  rfb::Point drawn = mui::MuCommonWvw::widgetOf(text)->translateTo(rfb::Point(), tabs);
  // The model's way to the same spot: the page within the pager plus the text within the page. The
  // sum matches only if the page's position includes the tab row.
  mui::MuPoint inPager = p->childAt(1)->getPosition() + text->getPosition();
  EXPECT_EQ(inPager, mui::MuPoint(drawn.x, drawn.y));
}

TEST(MuPagerWvw, PagesWithoutTabsSitInsideTheMargin)
{
  wvwbe::Tree t(300, 200);
  // If scaled(4) is 4 and the frame margin 6, m is 10 and a framed page is 280 by 180 at (10, 10).
  // A plain page fills the whole 300 by 200.
  int m = mui::Mui::scaled(4) + mui::Mui::metrics().frameMargin;
  for (int style : {MuPagerWvw::Framed, MuPagerWvw::Plain}) {
    MuPagerWvw* p = pager(t, style);
    p->setPage(1);
    int inset = style == MuPagerWvw::Plain ? 0 : m;
    EXPECT_EQ(p->childAt(1)->getPosition(), mui::MuPoint(inset, inset)) << style;
    EXPECT_EQ(p->childAt(1)->getSize(), mui::MuSize(300 - 2 * inset, 200 - 2 * inset)) << style;
    EXPECT_FALSE(p->childAt(0)->isShown());
    EXPECT_EQ(p->getTabs(), nullptr);
    // Makes room for the next style's pager, which expects the whole tree and not a share of it.
    t.root->destroyChild(p);
  }
}

TEST(MuPagerWvw, ClickingATabAndControlTabNotifyOnce)
{
  txtest::inChild([] {
    wvwbe::Shown s(300, 200);
    MuPagerWvw* p = pager(s, MuPagerWvw::Tabs);
    wvwbe::Events events;
    p->addObserver(&events);
    s.settle();
    txtest::User user;
    // The key presses further down reach the window only while it has the keyboard focus.
    user.focus(s.window->xWindow);
    rfb::Point third = tabAt(s, p, 2);
    user.moveTo(s.window->xWindow, third.x, third.y);
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return p->currentPage() == 2; }));
    // The page has changed already; settling gives a surplus notification time to arrive before
    // the events are compared.
    s.settle();
    s.screenshot("MuPagerWvw");
    EXPECT_EQ(events.seen, std::vector<std::string>{"pager:0"});
    EXPECT_EQ(p->getTabs()->getCurrentSheet(), 2);

    // Control is held around the whole Tab stroke. From the last page, 2, the step forward wraps
    // to page 0.
    user.keysym(XK_Control_L, true);
    user.keysym(XK_Tab, true);
    user.keysym(XK_Tab, false);
    user.keysym(XK_Control_L, false);
    EXPECT_TRUE(txtest::runUntil([&] { return p->currentPage() == 0; }));
    s.settle();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"pager:0", "pager:0"}));
    EXPECT_EQ(p->getTabs()->getCurrentSheet(), 0);
    EXPECT_TRUE(p->childAt(0)->isShown());
  });
}
