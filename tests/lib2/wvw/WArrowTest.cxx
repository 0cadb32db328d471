/*
 * Paints arrows of different directions onto a canvas and compares, row by row, the columns that
 * carry the arrow's colour.
 */
#include "lib2/wvw/WArrow.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

TEST(WArrow, TrianglesAreDrawnLineByLineInsideTheMargin) {
  struct Case { int direction; std::vector<std::pair<int, std::vector<int>>> rows; };
  // On 20 x 10 the downward arrow starts with six pixels, columns 7 to 12, and loses one at each
  // end per row: 6, 4, 2. The empty rows around it pin the margin.
  const Case cases[] = {
    {wvw::WArrow::Down, {{2, {}}, {3, {7, 8, 9, 10, 11, 12}}, {4, {8, 9, 10, 11}}, {5, {9, 10}}, {6, {}}}},
    {wvw::WArrow::Up, {{3, {}}, {4, {9, 10}}, {5, {8, 9, 10, 11}}, {6, {7, 8, 9, 10, 11, 12}}, {7, {}}}},
  };
  for (const Case& c : cases) {
    wvw::WArrow arrow(c.direction);
    arrow.setSize(20, 10);
    wvwtest::Canvas canvas(20, 10);
    canvas.paint(&arrow);
    for (const auto& row : c.rows)
      EXPECT_EQ(canvas.columnsOf(row.first, wvw::Colour::black), row.second)
        << "direction " << c.direction << " row " << row.first;
  }

  wvw::WArrow right(wvw::WArrow::Right);
  right.setSize(10, 10);
  right.setEnabled(false);
  wvwtest::Canvas canvas(10, 10);
  canvas.paint(&right);
  // A disabled arrow is drawn in dark grey; its rows start at column 3 and lengthen towards the
  // middle.
  EXPECT_EQ(canvas.columnsOf(2, wvw::Colour::darkGrey), std::vector<int>{3});
  EXPECT_EQ(canvas.columnsOf(4, wvw::Colour::darkGrey), (std::vector<int>{3, 4, 5}));
}
