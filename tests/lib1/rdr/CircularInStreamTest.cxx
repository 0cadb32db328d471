/*
 * Checks a ring that is written at one end and read as a stream at the other. Bytes stay held
 * after reading until the checkpoint moves past them, so that a blocked read can be replayed; the
 * writer gets only the space the checkpoint has released.
 */
#include "lib1/rdr/CircularInStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CircularInStream, WriterStopsAtTheCheckpointAndWraps) {
  rdr::CircularInStream ring(8);
  ring.write("abcdef", 6);
  char buf[8];
  EXPECT_EQ(0, memcmp(ring.readBytes(buf, 6), "abcdef", 6));
  // Only 2 of the 8 bytes are free while the checkpoint is at 0. The refused write stores nothing,
  // as the same three bytes are written again below.
  EXPECT_THROW(ring.write("ghi", 3), rdr::OutStreamFull);
  EXPECT_FALSE(ring.check(false, 1));
  // The failed check went back to the checkpoint, so the six bytes are passed over again before
  // they are released.
  ring.skip(6);
  ring.setCheckpoint();
  ring.write("ghi", 3);
  // A value across the wrap is assembled piecewise.
  EXPECT_EQ(0x676869u, static_cast<uint32_t>(ring.readU16()) << 8 | ring.readU8());
  EXPECT_EQ(9, ring.pos());
}

TEST(CircularInStream, RewindAcrossTheWrap) {
  rdr::CircularInStream ring(4);
  ring.write("abc", 3);
  ring.skip(3);
  ring.setCheckpoint();
  ring.write("def", 3);
  EXPECT_EQ('d', ring.readU8());
  EXPECT_EQ('e', ring.readU8());
  // Only 'f' is left for a two-byte value, so the position returns to the checkpoint at 3.
  EXPECT_THROW(ring.readU16(), rdr::BlockException);
  EXPECT_EQ(3, ring.pos());
  ring.write("g", 1);
  EXPECT_EQ('d', ring.readU8());
  EXPECT_EQ(0x6566u, ring.readU16());
  EXPECT_EQ('g', ring.readU8());
}

TEST(CircularInStream, EndsOnlyWhenMarked) {
  rdr::CircularInStream ring(4);
  ring.write("x", 1);
  ring.setEnded();
  EXPECT_EQ('x', ring.readU8());
  EXPECT_THROW(ring.readU8(), rdr::EndOfStream);
}

TEST(CircularInStream, BytesHeldCountFromTheCheckpointAcrossTheWrap) {
  rdr::CircularInStream ring(8);
  EXPECT_EQ(8u, ring.ringSize());
  ring.write("abcdef", 6);
  EXPECT_EQ(6u, ring.bytesHeld());
  ring.skip(5);
  // Read bytes still count until the checkpoint releases them.
  EXPECT_EQ(6u, ring.bytesHeld());
  ring.setCheckpoint();
  EXPECT_EQ(1u, ring.bytesHeld());
  // 1 + 6 = 7 bytes are held after this, leaving room for one.
  ring.write("ghijkl", 6);
  EXPECT_EQ(7u, ring.bytesHeld());
  EXPECT_THROW(ring.write("mn", 2), rdr::OutStreamFull);
  ring.write("m", 1);
  EXPECT_EQ(8u, ring.bytesHeld());
}
