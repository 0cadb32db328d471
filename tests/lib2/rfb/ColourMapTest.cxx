/*
 * Checks how a colour map resolves ties in a nearest-colour search and how copying between maps of
 * different sizes leaves the target's size alone.
 */
#include "lib2/rfb/ColourMap.h"

#include <gtest/gtest.h>

using rfb::ManagedColourMap;
using rfb::Rgb;

TEST(ColourMap, FindNearestPrefersTheLowestOfEqualDistances) {
  ManagedColourMap map(3);
  map.set(1, Rgb(255, 255, 255));
  EXPECT_EQ(0u, map.findNearest(Rgb(0, 0, 0)));
  // Grey 128 is 127 from white and 128 from black in each channel, so white wins.
  EXPECT_EQ(1u, map.findNearest(Rgb(128, 128, 128)));
  EXPECT_EQ(0u, ManagedColourMap(0).findNearest(Rgb(1, 2, 3)));
}

TEST(ColourMap, CopyFromKeepsTheTargetSize) {
  ManagedColourMap four(4);
  for (int i = 0; i < 4; i++) four.set(i, Rgb(i + 1, 0, 0));

  ManagedColourMap big(256);
  // Entry 4 lies just past the four copied ones and must survive.
  big.set(4, Rgb(9, 9, 9));
  big.copyFrom(four);
  Rgb c;
  big.lookup(3, &c);
  EXPECT_EQ(Rgb(4, 0, 0), c);
  big.lookup(4, &c);
  EXPECT_EQ(Rgb(9, 9, 9), c);

  ManagedColourMap small(2);
  small.copyFrom(four);
  EXPECT_EQ(2, small.size());
  small.lookup(1, &c);
  EXPECT_EQ(Rgb(2, 0, 0), c);
  c = Rgb(7, 7, 7);
  small.lookup(2, &c);
  EXPECT_EQ(Rgb(7, 7, 7), c) << "indices beyond the map leave the output alone";
}
