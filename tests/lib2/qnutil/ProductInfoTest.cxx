#include "lib2/qnutil/ProductInfo.h"

#include <gtest/gtest.h>

TEST(ProductInfo, DisplayParametersKeepTheirRanges) {
  EXPECT_EQ(4, int(qnutil::ppmm));
  EXPECT_EQ(100, int(qnutil::textSizeFactor));
  for (int bad : {0, 33}) EXPECT_FALSE(qnutil::ppmm.setInt(bad, 50)) << bad;
  for (int bad : {0, 1001}) EXPECT_FALSE(qnutil::textSizeFactor.setInt(bad, 50)) << bad;
  EXPECT_EQ(4, int(qnutil::ppmm));
  EXPECT_EQ(100, int(qnutil::textSizeFactor));
  EXPECT_TRUE(qnutil::ppmm.setParam("32", 50));
  EXPECT_EQ(32, int(qnutil::ppmm));
  qnutil::ppmm.unset(50);
}
