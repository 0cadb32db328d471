/*
 * Checks the reader that joins length-prefixed frames into messages. Each frame starts with two
 * big-endian bytes: the top bit marks the last frame of a message, the other 15 give the payload
 * length. A message is opened with startMsg, read across its frames as if they were one run, and
 * closed with endMsg once nothing is left in it.
 */
#include "lib1/rdr/FramedInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>

#include <string>

TEST(FramedInStream, JoinsFramesIncludingEmptyOnes) {
  ScriptedInStream s;
  s.feed(bytes("\x00\x00" "\x00\x02" "ab" "\x80\x01" "c"));
  rdr::InStreamV4 in(&s);
  ASSERT_TRUE(in.startMsg(true));
  EXPECT_EQ('a', in.readU8());
  EXPECT_EQ(0x6263u, in.readU16());
  EXPECT_TRUE(in.atEnd());
  EXPECT_THROW(in.readU8(), rdr::EndOfMsg);
  in.endMsg();
  // Positions count payload alone: 0 + 2 + 1 bytes, without the three headers.
  EXPECT_EQ(3, in.pos());
}

TEST(FramedInStream, EmptyMessageAndNoData) {
  ScriptedInStream s;
  rdr::InStreamV4 in(&s);
  // With no header to read the call answers false and changes nothing, so it can be repeated once
  // data comes.
  EXPECT_FALSE(in.startMsg(false));
  s.feed(bytes("\x80\x00"));
  ASSERT_TRUE(in.startMsg(false));
  EXPECT_TRUE(in.atEnd());
  in.endMsg();
}

TEST(FramedInStream, ValueSplitAcrossFrames) {
  ScriptedInStream s;
  s.feed(bytes("\x00\x01\x11\x80\x03\x22\x33\x44"));
  rdr::InStreamV4 in(&s);
  in.startMsg(true);
  EXPECT_EQ(0x11223344u, in.readU32());
  in.endMsg();
}

TEST(FramedInStream, DataLeftInMessage) {
  ScriptedInStream s;
  s.feed(bytes("\x80\x02xy"));
  rdr::InStreamV4 in(&s);
  in.startMsg(true);
  in.readU8();
  try {
    in.endMsg();
    FAIL();
  } catch (rdr::FrameException& e) {
    EXPECT_STREQ("FramedInStream::endMsg: data left in msg", e.str());
  }
  // The failed endMsg left the message open; skipping what remains lets it be closed.
  in.skipMsg();
  in.endMsg();
}

TEST(FramedInStream, HeaderInTwoHalvesIsReplayed) {
  ScriptedInStream s;
  s.feed(bytes("\x00\x02" "ab" "\x80"));
  rdr::InStreamV4 in(&s);
  ASSERT_TRUE(in.startMsg(true));
  EXPECT_EQ('a', in.readU8());
  EXPECT_THROW(in.readU16(), rdr::BlockException);
  EXPECT_EQ(0, in.pos());
  // Both streams go back together: the framed one to the start of the message, the source to just
  // behind the first header, so 'a' is read again without its header.
  EXPECT_EQ(2, s.pos());

  s.feed(bytes("\x01" "c"));
  EXPECT_EQ('a', in.readU8());
  EXPECT_EQ(0x6263u, in.readU16());
  EXPECT_TRUE(in.atEnd());
  in.endMsg();
}

TEST(FramedInStream, SecondMessageFollowsAndCopiesOut) {
  ScriptedInStream s;
  s.feed(bytes("\x80\x01z" "\x00\x03" "abc" "\x80\x02" "de"));
  rdr::InStreamV4 in(&s);
  in.startMsg(true);
  EXPECT_EQ('z', in.readU8());
  in.endMsg();
  ASSERT_TRUE(in.startMsg(true));
  rdr::MemOutStream out;
  // The copy joins both frames and drops their headers; with 'z' that makes 1 + 5 = 6 payload
  // bytes.
  in.copyMsgTo(&out);
  in.endMsg();
  EXPECT_EQ("abcde", std::string(reinterpret_cast<const char*>(out.data()), out.length()));
  EXPECT_EQ(6, in.pos());
}
