/*
 * Checks the stream that turns pairs of hex digits from another stream into bytes and refuses
 * other characters.
 */
#include "lib1/rdr/HexInStream.h"
#include "lib1/rdr/MemInStream.h"

#include <gtest/gtest.h>

TEST(HexInStream, DecodesPairsInEitherCase) {
  rdr::MemInStream text("0aFF", 4);
  rdr::HexInStream hex(&text);
  EXPECT_EQ(0x0au, hex.readU8());
  EXPECT_EQ(0xffu, hex.readU8());
  EXPECT_THROW(hex.readU8(), rdr::EndOfStream);
}

TEST(HexInStream, RefusesNonHexDigits) {
  // The first digit is valid, so the refusal must come from the second of the pair.
  rdr::MemInStream text("0g", 2);
  rdr::HexInStream hex(&text);
  try {
    hex.readU8();
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_STREQ("Invalid hex digit", e.str());
  }
}
