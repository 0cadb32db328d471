/*
 * Drives the connection information window on the fake backend: rows go in through setRows, which
 * also shows the window, and texts, visibility and sizes are read back from the elements. Elements
 * are found by their path in the layout, so renaming or nesting them differently breaks these
 * tests.
 */
#include "libs/cmisc/InfoDlg.h"

#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuStatic.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <string>

namespace {

  struct InfoWindow : fake::Test {
    InfoWindow() : dlg({"cmisc_infodlg_label_size", "cmisc_infodlg_label_proto_ver"}, nullptr) {}
    mui::MuElement* find(const char* path) { return dlg.getDialog()->findChild(path); }
    // Row 1, for example, is found at vlay.1.value.
    std::string value(int row) {
      std::string path = "vlay." + std::to_string(row) + ".value";
      return static_cast<mui::MuStatic*>(find(path.c_str()))->getLabel();
    }
    cmisc::InfoDlg dlg;
  };

}

TEST_F(InfoWindow, RowsAreFilledInPlaceAndOkHides) {
  EXPECT_STREQ("infodlg", dlg.getDialog()->getName());
  EXPECT_EQ("Zor Viewer - Connection Information",
            static_cast<fake::Dialog*>(dlg.getDialog())->title);
  EXPECT_STREQ("Size:", static_cast<mui::MuStatic*>(find("vlay.0.label"))->getLabel());
  EXPECT_FALSE(dlg.getDialog()->isShown());

  dlg.setRows({plat::String("1920 x 1080"), plat::String("3.8")});
  EXPECT_TRUE(dlg.getDialog()->isShown());
  EXPECT_EQ("1920 x 1080", value(0));
  EXPECT_EQ("3.8", value(1));

  // Opened again while shown: the values change where they stand; rows
  // without a value keep theirs.
  dlg.setRows({plat::String("800 x 600")});
  EXPECT_EQ("800 x 600", value(0));
  EXPECT_EQ("3.8", value(1));

  mui::MuElement* ok = find("buttons.layout.ok");
  ASSERT_NE(nullptr, ok);
  ok->notify(ok, mui::MuElement::Activated);
  EXPECT_FALSE(dlg.getDialog()->isShown());
}

TEST_F(InfoWindow, TheWindowIsTheLabelColumnPlusTheValueColumn) {
  // Two unequal labels: the wider, 70, sets the column for both rows, so the first grows from 40.
  fake::peer(find("vlay.0.label"))->prefWidth = 40;
  fake::peer(find("vlay.1.label"))->prefWidth = 70;
  mui::Mui::setDisplayScale(4);
  dlg.setRows({});
  // Read after the scale is set, since the spacing may depend on it; the value column adds 300.
  int labelColumn = 70 + mui::Mui::metrics().layoutSpacing;
  EXPECT_EQ(labelColumn + 300, fake::peer(dlg.getDialog())->size.width);
  EXPECT_EQ(labelColumn, fake::peer(find("vlay.0.label"))->size.width);
}
