/*
 * Checks that bytes and hex text convert both ways, and how empty input, wrong digits, odd lengths
 * and spaces are handled.
 */
#include "lib1/plat/Hex.h"

#include <gtest/gtest.h>

#include <string>

TEST(Hex, EncodeDecode) {
  const unsigned char bytes[] = {0x00, 0xAB};
  EXPECT_STREQ("00ab", plat::binToHex(2, bytes));
  EXPECT_STREQ("", plat::binToHex(0, nullptr));
  EXPECT_THROW(plat::hexDigit(16), plat::AssertionFail);
  int acc = 1;
  EXPECT_FALSE(plat::addHexDigit('g', &acc));
  EXPECT_EQ(1, acc);

  plat::MBuf<unsigned char> buf;
  EXPECT_TRUE(plat::hexToBin("00aBFf", buf));
  ASSERT_EQ(3, buf.length());
  EXPECT_EQ(0xAB, buf[1]);
  EXPECT_EQ(0xFF, buf[2]);
  // The first refusal finds three bytes in buf, so length 0 shows that refusing empties it.
  for (const char* refused : {"abc", "0g", "g0", "00 1"}) {
    EXPECT_FALSE(plat::hexToBin(refused, buf)) << refused;
    EXPECT_EQ(0, buf.length()) << refused;
  }
  EXPECT_TRUE(plat::hexToBin("", buf));
  EXPECT_EQ(0, buf.length());
}
