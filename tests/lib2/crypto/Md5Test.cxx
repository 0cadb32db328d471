/*
 * Hashes "abc" with MD5 and checks that finish() cuts a 40-byte buffer down to the 16-byte digest.
 */
#include "lib1/plat/Hex.h"
#include "lib1/plat/MBuf.h"
#include "lib2/crypto/Md5.h"

#include <gtest/gtest.h>

TEST(Md5, DigestIsExactlySixteenBytes) {
  crypto::Md5 md5;
  md5.update(3, "abc");
  plat::MBuf<unsigned char> out(40);
  md5.finish(out);
  ASSERT_EQ(16, out.length());
  EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", plat::binToHex(16, out.data()).get());
}
