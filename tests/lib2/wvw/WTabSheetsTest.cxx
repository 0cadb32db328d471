/*
 * Checks how tab sheets choose, insert and remove pages and how their arrows scroll a tab row that
 * is too wide. Sheets fills a widget with three pages, none of them chosen at first; the tests
 * then call activated with a tab or an arrow, or send keys with the modifiers set in the host.
 * Refuse stands in for a listener that can veto a change. Tab widths depend on the font, so
 * expected positions are computed from measured tabs.
 */
#include "lib2/wvw/WTabSheets.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

  struct Refuse : wvw::WTabSheets::Callback {
    bool allowSheetChange(int, int) override { return allow; }
    bool allow = true;
  };

  // Tab sheets of the given width with sheets "Alpha", "Beta", "Gamma".
  struct Sheets {
    explicit Sheets(int width) {
      for (auto& p : pages) p.preferred = rfb::Point(100, 60);
      const char* titles[] = {"Alpha", "Beta", "Gamma"};
      for (int i = 0; i < 3; i++) sheets.insertSheet(titles[i], &pages[i]);
      sheets.setSize(width, 150);
      host.show(&sheets);
    }
    int tabX(int i) { return sheets.getTab(i)->getPosition().x; }
    // The right edge of the last tab, which equals the width of the whole row while the row is not
    // scrolled.
    int tabsWidth() { return tabX(2) + sheets.getTab(2)->width(); }
    wvwtest::Host host;
    wvwtest::Patch pages[3];
    wvw::WTabSheets sheets;
  };

}

TEST(WTabSheets, TabsChoosePagesUnlessACallbackRefuses) {
  Sheets s(400);
  EXPECT_EQ(s.sheets.getCurrentSheet(), -1);
  s.sheets.activated(s.sheets.getTab(1));
  EXPECT_EQ(s.sheets.getCurrentSheet(), 1);
  EXPECT_TRUE(s.sheets.getTab(1)->isSelected());
  // The selected tab sits one pixel higher than the others.
  EXPECT_EQ(s.sheets.getTab(1)->getPosition().y, 0);
  EXPECT_EQ(s.sheets.getTab(0)->getPosition().y, 1);
  EXPECT_EQ(s.sheets.getContentPosition(),
            rfb::Point(10, s.sheets.getLeftArrow()->height() - 1 + 10));

  Refuse refuse;
  refuse.allow = false;
  s.sheets.addCallback(&refuse);
  s.sheets.setCurrentSheet(2);
  EXPECT_EQ(s.sheets.getCurrentSheet(), 1);
  // refuse is declared after s and destroyed before it, so it must be taken off the list while
  // both exist.
  s.sheets.removeCallback(&refuse);

  // 0xffe3 is Control and 0xffe1 Shift; 0xff09 is Tab. From sheet 2 the first press wraps to 0,
  // and with Shift the next wraps back to 2.
  s.host.keys = {0xffe3};
  s.sheets.setCurrentSheet(2);
  s.sheets.keyPress(0xff09, true);
  EXPECT_EQ(s.sheets.getCurrentSheet(), 0) << "Control+Tab wraps";
  s.host.keys = {0xffe3, 0xffe1};
  s.sheets.keyPress(0xff09, true);
  EXPECT_EQ(s.sheets.getCurrentSheet(), 2) << "Control+Shift+Tab wraps";
}

TEST(WTabSheets, InsertingAndRemovingKeepTheShownSheet) {
  Sheets s(400);
  s.sheets.setCurrentSheet(1);
  int before = s.tabX(1);
  wvwtest::Patch extra;
  // Inserted at 0, the new sheet pushes the shown one from index 1 to 2 and its tab right by the
  // new tab's width. Removing it undoes the shift; removing the shown sheet leaves none chosen,
  // -1.
  s.sheets.insertSheet("New", &extra, 0);
  EXPECT_EQ(s.sheets.getCurrentSheet(), 2);
  EXPECT_EQ(s.tabX(2), before + s.sheets.getTab(0)->width());
  s.sheets.removeSheet(0);
  EXPECT_EQ(s.sheets.getCurrentSheet(), 1);
  s.sheets.removeSheet(1);
  EXPECT_EQ(s.sheets.getCurrentSheet(), -1);
}

TEST(WTabSheets, ArrowsScrollTheTabRowByTwentyFivePixels) {
  // Wide enough to show the row without arrows, this one just measures it; s is then made 20
  // pixels too narrow.
  Sheets probe(1000);
  int tabs = probe.tabsWidth();
  Sheets s(tabs - 20);
  s.sheets.setCurrentSheet(0);
  ASSERT_TRUE(s.sheets.areArrowsShown());
  EXPECT_FALSE(s.sheets.getLeftArrow()->isEnabled());
  EXPECT_TRUE(s.sheets.getRightArrow()->isEnabled());
  int bw = s.sheets.getLeftArrow()->width();
  // The furthest offset brings the last tab's right edge to the end of the room between the
  // arrows: -20 - 2 * bw. The last step may be shorter than 25 so as to stop there.
  int lowest = (tabs - 20 - 2 * bw) - tabs;
  int offset = 0;
  while (s.sheets.getRightArrow()->isEnabled()) {
    s.sheets.activated(s.sheets.getRightArrow());
    offset = std::max(offset - 25, lowest);
    EXPECT_EQ(s.sheets.getTabOffset(), offset);
  }
  EXPECT_EQ(s.sheets.getTabOffset(), lowest);
  EXPECT_TRUE(s.sheets.getLeftArrow()->isEnabled());
  s.sheets.setSize(tabs + 10, 150);
  EXPECT_FALSE(s.sheets.areArrowsShown());
  EXPECT_EQ(s.sheets.getTabOffset(), 0);
}
