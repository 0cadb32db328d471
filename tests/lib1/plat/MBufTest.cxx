#include "lib1/plat/MBuf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
  // Records what a wiped buffer left in its array just before release.
  bool allZero(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i++)
      if (p[i]) return false;
    return true;
  }
}

TEST(MBuf, AssignReusesOrReallocates) {
  plat::MBuf<unsigned char> buf;
  unsigned char big[200];
  memset(big, 0xAA, sizeof(big));
  buf.assign(big, 200);
  unsigned char* first = buf.data();
  buf.assign(big, 150);  // still at least half: reused
  EXPECT_EQ(first, buf.data());
  EXPECT_EQ(150, buf.length());
  buf.assign(big, 10, 20);  // below half of 200: reallocated
  EXPECT_EQ(20, buf.length());
  EXPECT_EQ(0xAA, buf[9]);
  unsigned char* small = buf.data();
  buf.assign(big, 5);  // small arrays are reused
  EXPECT_EQ(small, buf.data());
}

TEST(MBuf, WipedBufferZeroesBytesItDropsWhenShrinking) {
  plat::MBuf<unsigned char> buf;
  buf.setWipe(true);
  unsigned char secret[100];
  memset(secret, 0x55, sizeof(secret));
  buf.assign(secret, 100);
  unsigned char* p = buf.data();
  buf.assign(secret, 60);
  ASSERT_EQ(p, buf.data());
  EXPECT_TRUE(allZero(p + 60, 40));
}
