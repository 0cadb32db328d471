#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

// A parser asks between items whether anything waits: with bytes still in
// the window nothing moves, as each small rectangle of an update would
// otherwise copy the whole unread rest of the buffer to its front.
TEST(BufferedInStream, AskingForBytesTheWindowHoldsMovesNothing) {
  ScriptedInStream s(64);
  s.feed("0123456789abcdefghij");
  s.skip(10);
  s.setCheckpoint();
  const uint8_t* at = s.getPtr();
  EXPECT_TRUE(s.check(false, 1));
  EXPECT_TRUE(s.check(false, 10));
  EXPECT_EQ(at, s.getPtr());
  EXPECT_EQ(10, s.pos());
  // More than the window holds still moves the rest to the front and reads.
  s.feed("klmno");
  EXPECT_TRUE(s.check(false, 15));
  char buf[16];
  EXPECT_EQ(0, memcmp(s.readBytes(buf, 15), "abcdefghijklmno", 15));
  EXPECT_EQ(25, s.pos());
  s.rewind();
  EXPECT_EQ('a', s.readU8());
}

TEST(BufferedInStream, PositionsKeepCountingPastTheBufferSize) {
  ScriptedInStream s(8, false);
  for (int i = 0; i < 100; i++) s.feed("abcdefgh");
  s.skip(800);
  EXPECT_EQ(800, s.pos());
}

namespace {

  // An endless source that fills nothing in, for walking far quickly.
  class EndlessInStream : public rdr::BufferedInStream {
  public:
    EndlessInStream() : BufferedInStream(1 << 20) {}

  protected:
    size_t readData(uint8_t*, size_t len) override { return len; }
  };

}

TEST(BufferedInStream, PositionsWrapInsteadOfOverflowingAfterTwoGiB) {
  EndlessInStream s;
  for (size_t left = (size_t(1) << 31) - 10; left > 0;) {
    size_t n = std::min(left, size_t(1) << 19);
    s.skip(n);
    s.setCheckpoint();
    left -= n;
  }
  int checkpoint = s.pos();
  EXPECT_EQ(INT32_MAX - 9, checkpoint);
  s.skip(100);
  // Positions are 32-bit and wrap; the distance from the checkpoint stays right.
  EXPECT_EQ(static_cast<int>(static_cast<uint32_t>(checkpoint) + 100u), s.pos());
  s.setPos(static_cast<int>(static_cast<uint32_t>(checkpoint) + 50u));
  EXPECT_EQ(static_cast<int>(static_cast<uint32_t>(checkpoint) + 50u), s.pos());
  EXPECT_THROW(s.setPos(checkpoint - 1), plat::Exception);
}
