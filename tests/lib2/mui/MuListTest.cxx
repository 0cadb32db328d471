/*
 * Drives a list with the column ids 7 and 3 through inserting, replacing and removing rows, and
 * checks what an unmodified callback answers. Texts go in by column position and are read back by
 * column id, so "a", the first text, is found under id 7.
 */
#include "lib2/mui/MuList.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuListTest : public fake::Test {
  protected:
    MuList* list() {
      MuList* l = MuList::create(t.panel, "list");
      l->addColumn(7, 0, "First", 50);
      l->addColumn(3, 0, "Second", 50);
      return l;
    }
    fake::Tree t;
  };

  TEST_F(MuListTest, RowsAndListing) {
    MuList* l = list();
    l->insertRowTexts(0, {"a", "b"});
    l->insertRowTexts(-1, {"c", "d"});
    EXPECT_STREQ("0:\"a\"|\"b\"\n1:\"c\"|\"d\"\n", l->dumpItems().str());
    // Row 10 lies past the two rows there are, so the new row goes to the end, at index 2.
    l->insertRowTexts(10, {"e", "f"});
    EXPECT_EQ(3, l->rowCount());
    EXPECT_STREQ("e", l->cellText(2, 7));
    l->insertRowTexts(0, {"z"});
    EXPECT_STREQ("z", l->cellText(0, 7));
    EXPECT_STREQ(nullptr, l->cellText(0, 3));
    // The rows run from 0 to 3, so -1 and 4 name none of them and both calls change nothing.
    l->removeRow(-1);
    l->removeRow(4);
    EXPECT_EQ(4, l->rowCount());
    l->removeRow(0);
    EXPECT_STREQ("a", l->cellText(0, 7));
    l->setRowTexts(0, {"x\"y", "w", "ignored"});
    EXPECT_EQ(0u, std::string(l->dumpItems().str()).find("0:\"x\"y\"|\"w\"\n1:"));  // not escaped
    EXPECT_EQ(1, l->columnIndex(3));
    EXPECT_EQ(-1, l->columnIndex(4));
    EXPECT_EQ(nullptr, l->cellText(9, 7));
    l->clear();
    EXPECT_EQ(0, l->rowCount());
    EXPECT_STREQ("element List\nvalue -1\n", strstr(l->dumpState().str(), "element"));
  }

  TEST_F(MuListTest, CallbackDefaults) {
    MuList::Callback defaults;
    MuColour colour;
    EXPECT_TRUE(defaults.isRowSelectable(nullptr, 0));
    EXPECT_FALSE(defaults.isHeadingRow(nullptr, 0));
    EXPECT_FALSE(defaults.getCellColour(nullptr, 0, 0, &colour));
  }

}
