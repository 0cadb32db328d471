#include "lib1/plat/Hex.h"
#include "lib1/plat/Base64.h"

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
  for (const char* refused : {"abc", "0g", "g0", "00 1"}) {
    EXPECT_FALSE(plat::hexToBin(refused, buf)) << refused;
    EXPECT_EQ(0, buf.length()) << refused;
  }
  EXPECT_TRUE(plat::hexToBin("", buf));
  EXPECT_EQ(0, buf.length());
}

TEST(Base64, StandardAndUrlSafe) {
  struct Case { std::string bytes; const char* standard; const char* urlSafe; };
  const Case cases[] = {
    {"", "", ""}, {"f", "Zg==", "Zg"}, {"fo", "Zm8=", "Zm8"}, {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"}, {"\xFB\xFF", "+/8=", "-_8"},
  };
  for (const Case& c : cases) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    int n = static_cast<int>(c.bytes.size());
    EXPECT_STREQ(c.standard, plat::base64Encode(n, p, false));
    EXPECT_STREQ(c.urlSafe, plat::base64Encode(n, p, true));
  }
}
