/*
 * Checks the lookup between encoding names and numbers, and the two predicates that group
 * encodings. Lower-case spellings are accepted; an empty or unknown name gives -1, while an
 * unknown number gives a bracketed text that holds it.
 */
#include "libs/rfb/Encodings.h"

#include <gtest/gtest.h>

#include <string>

TEST(Encodings, NamesAndNumbers) {
  EXPECT_EQ(rfb::encodingNum("zrle"), 16);
  EXPECT_EQ(rfb::encodingNum("CopyRect"), 1);
  EXPECT_EQ(rfb::encodingNum("cursorwithalphaold"), -311);
  EXPECT_EQ(rfb::encodingNum(""), -1);
  EXPECT_EQ(rfb::encodingNum("Bogus"), -1);
  EXPECT_STREQ(rfb::encodingName(-239), "Cursor");
  EXPECT_STREQ(rfb::encodingName(22), "JRLE");
  EXPECT_EQ(std::string(rfb::encodingName(7)), "[unknown encoding 7]");
}

TEST(Encodings, FamiliesAndLossless) {
  EXPECT_TRUE(rfb::sameEncodingFamily(5, 15));
  EXPECT_TRUE(rfb::sameEncodingFamily(22, 16));
  EXPECT_TRUE(rfb::sameEncodingFamily(6, 6));
  EXPECT_FALSE(rfb::sameEncodingFamily(16, 15));
  EXPECT_FALSE(rfb::sameEncodingFamily(5, 16));
  // The number is streamed into the failure, since a bare true or false would not tell which one
  // failed.
  for (int e : {0, 2, 5, 6, 15, 16}) EXPECT_TRUE(rfb::isLosslessEncoding(e)) << e;
  for (int e : {1, 21, 22, -239, 7}) EXPECT_FALSE(rfb::isLosslessEncoding(e)) << e;
}
