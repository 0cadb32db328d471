/*
 * Lays out rows made of a label and a control and compares the rectangles with widths worked out
 * from the style's font. A width of 0 means the natural one, a positive width is fixed, and -1
 * gives the control the rest of the row. Further tests cover vertical alignment, a row without a
 * label, preferred sizes and a row that holds a text field.
 */
#include "lib2/wvw/WLabelWidget.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLabelText.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  // A row with the text "Name:" and a control of the given natural size.
  struct Row {
    Row(int labelWidth, int controlWidth, rfb::Point natural)
      : row("Name:", labelWidth, controlWidth) {
      control.preferred = natural;
      row.setControl(&control);
    }
    rfb::Rect labelRect() { return row.getChildRect(row.getLabel()); }
    rfb::Rect controlRect() { return row.getChildRect(&control); }
    // Declared before the row, so the control is there for setControl and is destroyed after the
    // row.
    wvwtest::Patch control;
    wvw::WLabelWidget row;
  };

}

TEST(WLabelWidget, PartsTakeNaturalFixedOrSharedWidths) {
  int L = wvw::getDefaultStyle()->font->textWidth("Name:");
  int fh = wvw::getDefaultStyle()->font->height;
  struct Case {
    const char* name;
    int labelWidth, controlWidth;
    bool controlFirst;
    rfb::Point rowSize;
    rfb::Rect label;
    int controlLeft, controlRight;
  };
  // With L as the text's width and a control of 100, a natural first part is followed by a gap of
  // 4, a fixed one by none. In a row of L + 100 the control keeps its 100 and the label shrinks to
  // L - 4. In a row of 50 the label ends at zero width and the control runs from 4 to 104, past
  // the row's edge.
  const Case cases[] = {
    {"natural", 0, 0, false, {300, 24}, {0, 0, L, 24}, L + 4, L + 104},
    {"control takes the rest", 0, -1, false, {300, 24}, {0, 0, L, 24}, L + 4, 300},
    {"fixed label, no gap", 120, -1, false, {300, 24}, {0, 0, 120, 24}, 120, 300},
    {"fixed control first, no gap", 0, 20, true, {300, 24}, {20, 0, 20 + L, 24}, 0, 20},
    {"narrow row squeezes the label", 0, 0, false, {L + 100, 24}, {0, 0, L - 4, 24}, L, L + 100},
    {"never below nothing", 0, 0, false, {50, 24}, {0, 0, 0, 24}, 4, 104},
  };
  for (const Case& c : cases) {
    Row r(c.labelWidth, c.controlWidth, rfb::Point(100, 10));
    r.row.setControlFirst(c.controlFirst);
    r.row.setSize(c.rowSize.x, c.rowSize.y);
    EXPECT_EQ(r.labelRect(), c.label) << c.name;
    EXPECT_EQ(r.controlRect().tl.x, c.controlLeft) << c.name;
    EXPECT_EQ(r.controlRect().br.x, c.controlRight) << c.name;
    // The control asks for 10 pixels but is raised to the font's height, unless the row is lower
    // than that.
    EXPECT_EQ(r.controlRect().height(), std::min(24, fh)) << c.name;
  }
}

TEST(WLabelWidget, TheControlIsAlignedAgainstTheLabel) {
  int fh = wvw::getDefaultStyle()->font->height;
  Row r(0, -1, rfb::Point(50, 10));
  r.row.setSize(300, 30);
  EXPECT_EQ(r.controlRect().tl.y, (30 - fh) / 2);
  EXPECT_EQ(r.controlRect().height(), fh);
  r.row.setVerticalAlignment(0);
  r.control.preferred = rfb::Point(50, 20);
  // The new height makes the row lay out again with the changed control; (31 - 20) / 2 rounds down
  // to 5.
  r.row.setSize(300, 31);
  EXPECT_EQ(r.controlRect().tl.y, (31 - 20) / 2);

  // Without a text the label takes no space and no gap, so the control fills the row and alone
  // sets the preferred size.
  r.row.setLabelText(nullptr);
  r.row.setSize(300, 32);
  EXPECT_EQ(r.controlRect(), rfb::Rect(0, 0, 300, 32));
  EXPECT_EQ(r.row.getPreferredSize(), rfb::Point(50, 20));
}

TEST(WLabelWidget, PreferredSizeAddsTheGapUnlessTheFirstPartIsFixed) {
  int L = wvw::getDefaultStyle()->font->textWidth("Name:");
  Row natural(0, -1, rfb::Point(100, 30));
  EXPECT_EQ(natural.row.getPreferredSize().x, L + 4 + 100);
  EXPECT_EQ(natural.row.getPreferredSize().y, 30);
  Row fixed(120, -1, rfb::Point(100, 30));
  // The fixed label width removes the gap, but the sum still uses the text's own width L and not
  // 120.
  EXPECT_EQ(fixed.row.getPreferredSize().x, L + 100);
}

TEST(WLabelWidgetDeathTest, AnUnknownAlignmentEndsTheProgram) {
  Row r(0, -1, rfb::Point(50, 10));
  // The bad value is accepted here and ends the program only when the row is laid out, so just the
  // resize stands in the death check.
  r.row.setVerticalAlignment(3);
  EXPECT_DEATH(r.row.setSize(300, 30), "Unexpected vertical alignment: 3");
}

TEST(WLabelText, TheFieldFillsTheRowAndFollowsTheEnabledState) {
  wvw::WLabelText row("Host:", 50);
  row.setSize(300, 30);
  rfb::Rect field = row.getChildRect(row.getText());
  EXPECT_EQ(field.br.x, 300);
  EXPECT_EQ(field.tl.x, wvw::getDefaultStyle()->font->textWidth("Host:") + 4);
  // The enabled state set on the row must reach both of its parts.
  row.setEnabled(false);
  EXPECT_FALSE(row.getText()->isEnabled());
  EXPECT_FALSE(row.getLabel()->isEnabled());
}
