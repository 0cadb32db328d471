/*
 * Checks that 100 eight-byte reads differ and advance the position by 800, and that a nine-byte
 * read is refused.
 */
#include "lib1/rdr/PseudoRandomStream.h"

#include <gtest/gtest.h>

#include <set>

TEST(PseudoRandomStream, EndlessAndEightBytesAtATime) {
  rdr::PseudoRandomStream r(42);
  std::set<uint64_t> seen;
  for (int i = 0; i < 100; i++) seen.insert(r.readU64());
  EXPECT_EQ(100u, seen.size());
  EXPECT_EQ(800, r.pos());
  EXPECT_LT(r.randomBelow(10), 10u);
  char buf[9];
  EXPECT_THROW(r.readBytes(buf, 9), plat::Exception);
}
