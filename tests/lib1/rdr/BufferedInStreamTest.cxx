#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BufferedInStream, RefillKeepsBytesFromTheCheckpoint) {
  ScriptedInStream s(16);
  s.feed("0123456789abcdef");
  s.feed("ghijklmnop");
  s.skip(10);
  s.setCheckpoint();
  char buf[16];
  const uint8_t* p = s.readBytes(buf, 12);
  EXPECT_EQ(0, memcmp(p, "abcdefghijkl", 12));
  EXPECT_EQ(22, s.pos());
  s.rewind();
  EXPECT_EQ(10, s.pos());
  EXPECT_EQ('a', s.readU8());
}

TEST(BufferedInStream, PositionsKeepCountingPastTheBufferSize) {
  ScriptedInStream s(8, false);
  for (int i = 0; i < 100; i++) s.feed("abcdefgh");
  s.skip(800);
  EXPECT_EQ(800, s.pos());
}
