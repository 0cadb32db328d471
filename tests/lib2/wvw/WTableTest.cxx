/*
 * Checks a table's column widths, selection, clicks and painting. Rows supplies cell texts,
 * refuses the rows listed in refused and records double clicks as "row,column". Table joins it to
 * a table in a host and clears the log after showing it; seen then returns just the table's own
 * lines. The height of 104 leaves 100 for rows within a frame of 2 pixels, so four rows of 23 fit
 * whole.
 */
#include "lib2/wvw/WTable.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

  struct Rows : wvw::WTable::Callback {
    const char* getCellText(wvw::WTable*, int row, int column) override {
      // The returned pointer refers to this member and holds until the next call rewrites it.
      text = "r" + std::to_string(row) + "c" + std::to_string(column);
      return text.c_str();
    }
    bool isRowSelectable(wvw::WTable*, int row) override { return refused.count(row) == 0; }
    void doubleClicked(wvw::WTable*, int row, int column) override {
      doubles.push_back(std::to_string(row) + "," + std::to_string(column));
    }
    std::string text;
    std::set<int> refused;
    std::vector<std::string> doubles;
  };

  // A table of rows 23 high (with a 15-pixel font) whose row area is 100
  // pixels high.
  struct Table {
    // keep decides whether a click below the last row leaves the selection as it is.
    explicit Table(int rows, bool keep = false) : host(&log), table(&rows_, false, keep) {
      log.name(&table, "table");
      log.only = {"valueChanged", "activated"};
      table.addColumn(1, wvw::WTable::Text, "One", -1);
      table.addColumn(2, wvw::WTable::Text, "Two", -1);
      table.rowCount = rows;
      table.setSize(300, 104);
      host.show(&table);
      log.seen.clear();
    }
    std::vector<std::string> seen() {
      std::vector<std::string> out;
      for (const std::string& l : log.seen)
        if (l.compare(0, 6, "table ") == 0) out.push_back(l);
      return out;
    }
    void click(int x, int y) {
      table.pointerEvent(rfb::Point(x, y), 1);
      table.pointerEvent(rfb::Point(x, y), 0);
    }
    Rows rows_;
    wvwtest::EventLog log;
    wvwtest::Host host;
    wvw::WTable table;
  };

}

TEST(WTable, AutomaticColumnsShareTheWidthLeft) {
  Rows rows;
  wvw::WTable table(&rows, true, false);
  table.addColumn(1, wvw::WTable::Text, "A", -1);
  table.addColumn(2, wvw::WTable::Text, "B", -1);
  table.addColumn(3, wvw::WTable::Text, "C", 100);
  table.setSize(300, 200);
  // The frame takes 4 and the fixed column 100 of the 300, and the two automatic columns share the
  // rest: 196 / 2 = 98.
  EXPECT_EQ(table.getAutoColumnWidth(), 98);
}

TEST(WTable, TheSelectionStaysInViewAndSkipsRefusedRows) {
  plat::TimerManager timers;
  // The numbers below rest on this row height, so the test stops here if the default font differs.
  ASSERT_EQ(wvw::getDefaultStyle()->font->height + 8, 23);
  Table t(10);
  EXPECT_EQ(t.table.getVisibleRows(), 4);
  // The last first row is 10 - 4 = 6, which is also where selecting row 9 scrolls to.
  EXPECT_EQ(t.table.getScrollbar()->getSlider()->getMaximum().y, 6);
  EXPECT_TRUE(t.table.getScrollbar()->isVisible());
  t.table.setSelection(9, 1);
  EXPECT_EQ(t.table.getFirstVisibleRow(), 6);
  t.table.setSelection(0, 1);
  EXPECT_EQ(t.table.getFirstVisibleRow(), 0);

  t.rows_.refused = {3};
  t.log.seen.clear();
  // Choosing a refused row clears the selection from row 0 to -1, and that counts as a change.
  t.table.setSelection(3, 1);
  EXPECT_EQ(t.table.selectedRow, -1);
  EXPECT_EQ(t.seen(), std::vector<std::string>{"table valueChanged"});

  t.rows_.refused = {0, 1};
  t.table.setSelection(2, 1);
  // 0xff52 is Up and 0xff54 below is Down. With rows 0 and 1 refused, or at the last row, the
  // selection stays where it is.
  t.table.keyPress(0xff52, true);
  EXPECT_EQ(t.table.selectedRow, 2) << "nothing selectable above";
  t.table.setSelection(9, 1);
  t.table.keyPress(0xff54, true);
  EXPECT_EQ(t.table.selectedRow, 9);
  t.table.pointerEvent(rfb::Point(20, 20), 8);
  EXPECT_EQ(t.table.selectedRow, 8) << "the wheel moves the selection";
}

TEST(WTable, TwoReleasesOnOneCellInTimeAreADoubleClick) {
  plat::TimerManager timers;
  Table t(3);
  t.click(20, 10);
  t.click(20, 10);
  // The third click does not pair with the second, so one double click is recorded. The click at x
  // = 200 falls in the other column and does not pair with the third.
  t.click(20, 10);
  EXPECT_EQ(t.seen(), (std::vector<std::string>{"table valueChanged", "table activated",
                                                 "table activated"}));
  EXPECT_EQ(t.rows_.doubles, std::vector<std::string>{"0,1"});
  t.click(200, 10);
  EXPECT_EQ(t.rows_.doubles, std::vector<std::string>{"0,1"}) << "another cell";

  Table keep(2, true);
  keep.table.setSelection(1, 1);
  // Two rows end at 2 + 2 * 23 = 48, so y = 90 is below them. A double click there is reported as
  // row -1, column -1.
  keep.click(20, 90);
  EXPECT_EQ(keep.table.selectedRow, 1);
  keep.click(20, 90);
  EXPECT_EQ(keep.rows_.doubles, std::vector<std::string>{"-1,-1"});
  Table drop(2, false);
  drop.table.setSelection(1, 1);
  drop.click(20, 90);
  EXPECT_EQ(drop.table.selectedRow, -1);
}

TEST(WTable, RowsArePaintedFromTheFirstVisibleOne) {
  plat::TimerManager timers;
  Table t(10);
  t.table.setSelection(5, 2);
  wvwtest::Canvas canvas(300, 104);
  canvas.paint(&t.table);
  // The second pixel line of row 5: if row 2 is the first visible one, 2 + 3 * 23 + 1 = 72. Two
  // lines higher is the last line of row 4, which is not selected.
  int y = 2 + (5 - t.table.getFirstVisibleRow()) * 23 + 1;
  EXPECT_EQ(canvas.at(10, y), wvw::getDefaultStyle()->selectionBackground);
  EXPECT_EQ(canvas.at(10, y - 2), wvw::Colour::white);
}
