/*
 * Checks the colour cube's two directions, from cell to colour and from colour to the nearest
 * cell, with blue varying fastest, and the cube size chosen for a depth.
 */
#include "lib2/rfb/ColourCube.h"

#include <gtest/gtest.h>

using rfb::ColourCube;
using rfb::Rgb;

TEST(ColourCube, LookupAndFindNearest) {
  ColourCube cube(6, 6, 6);
  Rgb c;
  cube.lookup(0, &c);
  EXPECT_EQ(Rgb(0, 0, 0), c);
  cube.lookup(215, &c);
  EXPECT_EQ(Rgb(255, 255, 255), c);
  cube.lookup(1, &c);
  EXPECT_EQ(Rgb(0, 0, 51), c);
  // Red 128 is nearest to level 3 of 0..5 and blue is at level 5, so the cell is 3 x 36 + 0 x 6 +
  // 5 = 113.
  EXPECT_EQ(113u, cube.findNearest(Rgb(128, 0, 255)));
  EXPECT_TRUE(cube.isOrthogonal());

  // Cells may hold display pixels instead of their index.
  cube.table[113] = 4242;
  cube.orthogonal = false;
  EXPECT_EQ(4242u, cube.findNearest(Rgb(128, 0, 255)));

  ColourCube two(2, 2, 2);
  EXPECT_EQ(0u, two.findNearest(Rgb(127, 127, 127)));
  EXPECT_EQ(7u, two.findNearest(Rgb(128, 128, 128)));
  EXPECT_EQ(4u, two.findNearest(Rgb(200, 0, 0)));
}

TEST(ColourCube, SizeForDepth) {
  // From depth 2 on, the largest side whose cube fits in 2^depth colours: 6 x 6 x 6 = 216 within
  // 256.
  const int expected[] = {0, 0, 1, 2, 2, 3, 4, 5, 6};
  for (int depth = 0; depth <= 8; depth++)
    EXPECT_EQ(expected[depth], ColourCube::cubeSizeForDepth(depth)) << depth;
}

TEST(ColourCube, DegenerateCubesAreSafe) {
  // The cubes made for colour-mapped outputs of depth 1 and 2.
  ColourCube none(0, 0, 0);
  EXPECT_EQ(0, none.size());
  EXPECT_EQ(0u, none.findNearest(Rgb(255, 255, 255)));
  Rgb c(1, 2, 3);
  // With no cells the colour passed in stays as it was.
  none.lookup(0, &c);
  EXPECT_EQ(Rgb(1, 2, 3), c);

  ColourCube one(1, 1, 1);
  EXPECT_EQ(0u, one.findNearest(Rgb(255, 0, 255)));
  one.lookup(0, &c);
  EXPECT_EQ(Rgb(128, 128, 128), c);
}
