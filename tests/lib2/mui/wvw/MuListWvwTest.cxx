/*
 * Checks a list element from its content width and row editing up to selection and mouse clicks.
 * list() builds a list with two columns, and the Headed callback turns row 0 into a heading that
 * refuses selection. Selections made by the program stay silent, while clicks reach observers as
 * events recorded in the form name:number.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/wvw/MuListWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/qnutil/Font.h"

using mui::MuList;
using mui::MuListWvw;
using wvwbe::rgb;

namespace {

  // Row 0 is a heading that cannot be selected.
  struct Headed : MuList::Callback {
    bool isRowSelectable(MuList*, int row) override { return row != 0; }
    bool isHeadingRow(MuList*, int row) override { return row == 0; }
  };

  MuListWvw* list(wvwbe::Tree& t, MuList::Callback* callback = nullptr, int style = 0) {
    auto* l = static_cast<MuListWvw*>(MuList::create(t.root.get(), "list", style, callback));
    t.root->setChildPolicy(l, mui::MuLayout::Stretch, 1);
    // Gives the list its stretched size before the columns are added.
    t.layout();
    l->addColumn(1, 0, "Name", -1);
    l->addColumn(2, 0, "Kind", 80);
    return l;
  }

  // A y a few pixels inside the row: with rows 18 high, row 2 gives 2 + 36 + 5 = 43.
  int rowY(MuListWvw* l, int row) { return 2 + row * l->getTable()->getRowHeight() + 5; }

}

TEST(MuListWvw, AnEmptyListIsTwentyWideAndHeadingsDoNotWidenIt)
{
  wvwbe::Tree t;
  auto* empty = static_cast<MuListWvw*>(MuList::create(t.root.get(), "empty", 0, nullptr));
  EXPECT_EQ(empty->contentWidth(), 20);
  Headed headed;
  MuListWvw* l = list(t, &headed);
  l->insertRowTexts(-1, {"A very long heading across the whole list", ""});
  l->insertRowTexts(-1, {"short", "x"});
  qnutil::Font* f = qnutil::Font::get("helv15").get();
  // Each column counts its widest text plus 8. With texts of 30 and 7 pixels that is 20 + 38 + 15
  // = 73; the heading's longer text is left out.
  EXPECT_EQ(l->contentWidth(), 20 + f->textWidth("short") + 8 + f->textWidth("x") + 8);
}

TEST(MuListWvw, ARowInsertedBeyondTheCountIsAppendedAndShown)
{
  wvwbe::Tree t;
  MuListWvw* l = list(t);
  l->insertRowTexts(-1, {"one", "1"});
  l->insertRowTexts(99, {"two", "2"});
  EXPECT_EQ(l->getTable()->rowCount, 2);
  // Rows count from 0, but columns go by the ids given to addColumn, so this is the second row's
  // "Name".
  EXPECT_STREQ(l->getCellText(l->getTable(), 1, 1), "two");
  l->setCell(1, 2, "II");
  EXPECT_STREQ(l->cellText(1, 2), "II");
  l->removeRow(0);
  EXPECT_EQ(l->getTable()->rowCount, 1);
  l->clear();
  EXPECT_EQ(l->getTable()->rowCount, 0);
}

TEST(MuListWvw, TheProgramsSelectionIsSilentAndARefusedRowIsNoSelection)
{
  wvwbe::Tree t;
  Headed headed;
  MuListWvw* l = list(t, &headed);
  for (const char* name : {"Group", "a", "b"}) l->insertRowTexts(-1, {name, ""});
  wvwbe::Events events;
  l->addObserver(&events);
  l->setSelected(2);
  EXPECT_EQ(l->getSelected(), 2);
  // The refused row does not leave row 2 selected: the selection is cleared to -1.
  l->setSelected(0);
  EXPECT_EQ(l->getSelected(), -1);
  EXPECT_TRUE(events.seen.empty());
}

TEST(MuListWvw, ClicksNotifyChangedAndActivatedAndADoubleClickRowActivated)
{
  txtest::inChild([] {
    wvwbe::Shown sh;
    Headed headed;
    MuListWvw* l = list(sh, &headed);
    for (const char* name : {"Group", "alpha", "beta"}) l->insertRowTexts(-1, {name, "kind"});
    // Starts on another row, so that the click on row 2 is a change and gives both events.
    l->setSelected(1);
    wvwbe::Events events;
    l->addObserver(&events);
    sh.settle();
    sh.screenshot("MuListWvw");
    // The heading row is grey across the list, its text in the heading font.
    EXPECT_EQ(sh.at(l, 250, rowY(l, 0)), rgb(224, 224, 224));

    txtest::User user;
    user.moveTo(sh.window->xWindow, 20, rowY(l, 2));
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return events.seen.size() == 2; }));
    // One click gives the changed event, 0, and then the activated event, 1.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"list:0", "list:1"}));
    EXPECT_EQ(l->getSelected(), 2);
    // The wait above ends as soon as both events are in, so this click follows closely enough to
    // make a double click with the first.
    user.click(1);
    EXPECT_TRUE(txtest::runUntil([&] { return events.seen.size() == 3; }));
    EXPECT_EQ(events.seen.back(), "list:2");

    // The heading cannot be picked.
    user.moveTo(sh.window->xWindow, 20, rowY(l, 0));
    user.click(1);
    sh.settle();
    // Rules out row 0 only; whether row 2 stays selected or nothing is selected is left open.
    EXPECT_NE(l->getSelected(), 0);
  });
}
