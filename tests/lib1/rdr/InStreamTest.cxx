/*
 * Checks the reading calls shared by the input streams, over memory that simply ends and over a
 * scripted source that delivers fed pieces and blocks when they run out. Most cases turn on the
 * checkpoint: a read that blocks puts the position back there, so the caller can repeat the whole
 * sequence once more data has come. The price is that bytes since the checkpoint must fit in the
 * buffer.
 */
#include "lib1/plat/DString.h"
#include "lib1/rdr/MemInStream.h"
#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

  // Members are built in declaration order, so data must stay before in, which takes its pointer
  // from it. Holding a copy lets a test pass a temporary string.
  struct Bytes {
    std::string data;
    rdr::MemInStream in;
    explicit Bytes(const std::string& d) : data(d), in(data.data(), data.size()) {}
  };

}

TEST(InStream, BigEndianReadersAndSignedValues) {
  Bytes b(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\xff\xfe\xff\xff\xff\xfd\x80", 15));
  EXPECT_EQ(0x0102u, b.in.readU16());
  EXPECT_EQ(0x03040506u, b.in.readU32());
  EXPECT_EQ(0x0708u, b.in.readU16());
  EXPECT_EQ(-2, b.in.readS16());
  EXPECT_EQ(-3, b.in.readS32());
  EXPECT_EQ(-128, b.in.readS8());
  EXPECT_TRUE(b.in.atEnd());
  EXPECT_EQ(15, b.in.pos());
}

TEST(InStream, MemInStreamEndsAfterItsBytes) {
  Bytes b("\x01\x02\x03\x04");
  EXPECT_EQ(0x01020304u, b.in.readU32());
  EXPECT_TRUE(b.in.atEnd());
  EXPECT_THROW(b.in.readU8(), rdr::EndOfStream);
  Bytes shortOne("\x01\x02\x03");
  EXPECT_THROW(shortOne.in.readU32(), rdr::EndOfStream);
}

TEST(InStream, ValueStraddlesRefills) {
  ScriptedInStream s;
  s.feed("\x11\x22\x33");
  s.feed("\x44");
  s.feed(bytes("\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd"));
  EXPECT_EQ(0x11u, s.readU8());
  // Takes 22 33 from the first feed, 44 from the second and 55 from the third; the eight bytes
  // left make the next value.
  EXPECT_EQ(0x22334455u, s.readU32());
  EXPECT_EQ(0x66778899aabbccddull, s.readU64());
}

TEST(InStream, CheckpointReplaysAfterBlock) {
  ScriptedInStream s;
  s.feed(bytes("\x00\x05" "ab"));
  s.setCheckpoint();
  EXPECT_EQ(5u, s.readU16());
  EXPECT_EQ('a', s.readU8());
  // Only 'b' is left for four bytes. The read throws and the position returns to 0, so the length
  // and 'a' are read again below.
  EXPECT_THROW(s.readU32(), rdr::BlockException);
  EXPECT_EQ(0, s.pos());

  s.feed("cdef");
  EXPECT_EQ(5u, s.readU16());
  EXPECT_EQ('a', s.readU8());
  EXPECT_EQ(0x62636465u, s.readU32());
  EXPECT_EQ(7, s.pos());
}

TEST(InStream, NonWaitingCheckRewindsAndAnswersFalse) {
  ScriptedInStream s;
  s.feed("xy");
  s.readU8();
  s.setCheckpoint();
  s.readU8();
  EXPECT_FALSE(s.check(false, 1));
  EXPECT_EQ(1, s.pos());
  EXPECT_EQ('y', s.readU8());
}

TEST(InStream, SetPosAndRewind) {
  Bytes b("abcdefgh");
  b.in.skip(3);
  b.in.setCheckpoint();
  b.in.skip(3);
  EXPECT_THROW(
    try { b.in.setPos(2); } catch (plat::Exception& e) {
      EXPECT_STREQ("Can't reposition before checkpoint", e.str());
      throw;
    },
    plat::Exception);
  // The checkpoint itself, at 3, is the earliest position allowed.
  b.in.setPos(3);
  EXPECT_EQ('d', b.in.readU8());
  b.in.setPos(5);
  EXPECT_EQ('f', b.in.readU8());
}

TEST(InStream, ReadBytesPointsIntoWindowOrCopies) {
  // A non-rewindable stream may drop what was read, so a run longer than
  // its buffer is copied piecewise.
  ScriptedInStream s(8, false);
  // Two bytes are left of this feed after the first read; with the eight of the next they make the
  // run of ten, more than the buffer of 8.
  s.feed("abcd");
  s.feed("efghijkl");
  char buf[16];
  const uint8_t* p = s.readBytes(buf, 2);
  EXPECT_NE(reinterpret_cast<const uint8_t*>(buf), p);
  EXPECT_EQ(0, memcmp(p, "ab", 2));
  // Longer than the buffer: must be copied piecewise.
  p = s.readBytes(buf, 10);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(buf), p);
  EXPECT_EQ(0, memcmp(p, "cdefghijkl", 10));
}

TEST(InStream, ReadItemsHandsOutWholeItems) {
  ScriptedInStream s(8);
  s.feed("aabbc");
  s.feed("cdd");
  char buf[2];
  int n = 10;
  const uint8_t* p = s.readItems(buf, 2, &n);
  // n goes in as the most items wanted and comes out as the number given: five bytes hold two
  // whole items, and the odd 'c' stays.
  EXPECT_EQ(2, n);
  EXPECT_EQ(0, memcmp(p, "aabb", 4));
  n = 10;
  p = s.readItems(buf, 2, &n);
  EXPECT_EQ(0, memcmp(p, "cc", 2));
  // The odd 'c' needs the next feed; whether one item comes back or both is left open.
  EXPECT_GE(n, 1);
}

TEST(InStream, FullBufferBetweenCheckpointsIsAnOverrun) {
  ScriptedInStream s(4);
  s.feed("abcdef");
  s.setCheckpoint();
  // The four bytes read still belong to the checkpoint and fill the buffer, so a fifth cannot be
  // fetched. More data would not help, hence a plain exception and not a block.
  s.skip(4);
  try {
    s.readU8();
    FAIL();
  } catch (rdr::BlockException&) {
    FAIL() << "must not look like a short read";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("InStream overrun: buffer size exceeded", e.str());
  }
}

TEST(InStream, Strings) {
  std::string wire("\x03" "abc" "\x00\x00\x00\x04" "wxyz" "\x00\x00\x00\x05" "long!", 21);
  Bytes b(wire);
  std::unique_ptr<char[]> s8(b.in.readString8());
  EXPECT_STREQ("abc", s8.get());
  std::unique_ptr<char[]> s(b.in.readString(4));
  EXPECT_STREQ("wxyz", s.get());
  int before = b.in.pos();
  EXPECT_THROW(b.in.readString(4), rdr::StringTooLongException);
  // The four length bytes are consumed before the limit is checked; the five of the string are
  // not.
  EXPECT_EQ(before + 4, b.in.pos());

  Bytes into("\x02hi");
  // Room for the longest string a one-byte length can announce, 255, and its terminator.
  char buf[256];
  into.in.readString8Into(buf);
  EXPECT_STREQ("hi", buf);
}

TEST(InStream, StringIsReplayedWhenItsBytesArriveLate) {
  ScriptedInStream s;
  s.feed(std::string("\x00\x00\x00\x03" "ab", 6));
  s.setCheckpoint();
  // The length was read but one byte of text is missing; the position goes back before the length,
  // so the second call reads it anew.
  EXPECT_THROW(s.readString(10), rdr::BlockException);
  s.feed("c");
  std::unique_ptr<char[]> text(s.readString(10));
  EXPECT_STREQ("abc", text.get());
}

TEST(InStream, ReadLine) {
  Bytes b("ab\r\ncd");
  char buf[8];
  EXPECT_EQ(2, b.in.readLine(buf, sizeof(buf)));
  EXPECT_STREQ("ab", buf);
  EXPECT_EQ(2, b.in.readLine(buf, sizeof(buf)));
  // The end of the stream closes a last line that has no line ending; only a call with nothing
  // left to read throws.
  EXPECT_STREQ("cd", buf);
  EXPECT_THROW(b.in.readLine(buf, sizeof(buf)), rdr::EndOfStream);

  // A line longer than the buffer is returned unterminated; the rest stays.
  Bytes longLine("abcdef\n");
  memset(buf, 'X', sizeof(buf));
  EXPECT_EQ(4, longLine.in.readLine(buf, 4));
  EXPECT_EQ('X', buf[4]);
  EXPECT_EQ(2, longLine.in.readLine(buf, 4));
  EXPECT_STREQ("ef", buf);
}

TEST(InStream, RandomBelowRejectsBiasedDraws) {
  // n = 3: values below (2^32 - 3) mod 3 = 1 are rejected.
  Bytes b(std::string("\x00\x00\x00\x00" "\x00\x00\x00\x07", 8));
  // The first draw, 0, is rejected and the second gives 7 mod 3 = 1.
  EXPECT_EQ(1u, b.in.randomBelow(3));
  Bytes any(std::string("\xde\xad\xbe\xef", 4));
  // A bound of 0 stands for the full 32-bit range, so the draw comes back as it is.
  EXPECT_EQ(0xdeadbeefu, any.in.randomBelow(0));
}

TEST(InStream, ReadLineMaxAcceptsUpToItsLimit) {
  plat::DString line;
  Bytes ok("abcd\r\nrest");
  // The limit counts the text alone: the line ending does not add to the four characters.
  EXPECT_EQ(4, ok.in.readLineMax(line, 4));
  EXPECT_STREQ("abcd", line.str());
  EXPECT_EQ(4, ok.in.readLineMax(line, 4));
  EXPECT_STREQ("rest", line.str());
  Bytes tooLong("abcde\n");
  EXPECT_THROW(tooLong.in.readLineMax(line, 4), rdr::StringTooLongException);
}
