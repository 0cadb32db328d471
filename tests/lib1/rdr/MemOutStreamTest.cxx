/*
 * Writes to a growing memory stream and compares its bytes with expected ones, in some tests
 * reading them back through a MemInStream. The cases cover byte order, growth, the size limit,
 * strings, handing the contents over, and wiping of secrets. A refused write has to leave the
 * contents as they were, and a stream whose contents were taken has to be empty and usable again.
 */
#include "lib1/plat/DString.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "tests/support/SecretBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

  std::string contents(rdr::MemOutStream& out) {
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
  }

}

TEST(MemOutStream, WritersAreBigEndianAndRoundTrip) {
  rdr::MemOutStream out(4);
  out.writeU8(0x01);
  out.writeU16(0x0203);
  out.writeU32(0x04050607);
  out.writeU64(0x08090a0b0c0d0e0full);
  out.writeS16(-2);
  out.writeS32(-3);
  // The length is given because a plain literal would end at any NUL: 1+2+4+8 unsigned bytes and
  // 2+4 signed ones make 21.
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                        "\xff\xfe\xff\xff\xff\xfd", 21),
            contents(out));

  rdr::MemInStream in(out.data(), out.length());
  EXPECT_EQ(0x01u, in.readU8());
  EXPECT_EQ(0x0203u, in.readU16());
  EXPECT_EQ(0x04050607u, in.readU32());
  EXPECT_EQ(0x08090a0b0c0d0e0full, in.readU64());
  EXPECT_EQ(-2, in.readS16());
  EXPECT_EQ(-3, in.readS32());
}

TEST(MemOutStream, GrowsForLargeBlocks) {
  rdr::MemOutStream out;
  std::string big(100000, 'q');
  out.writeBytes(big.data(), big.size());
  out.writeU8('!');
  EXPECT_EQ(big + "!", contents(out));
  EXPECT_EQ(INT_MAX, out.spaceAvailable());
}

TEST(MemOutStream, LimitIsEnforced) {
  rdr::MemOutStream out(4, 10);
  out.writeBytes("0123456789", 10);
  EXPECT_EQ(0, out.spaceAvailable());
  EXPECT_THROW(out.writeU8('x'), rdr::OutStreamFull);
  EXPECT_EQ("0123456789", contents(out));

  rdr::MemOutStream item(-1, 10);
  item.writeBytes("01234567", 8);
  // 8 + 4 would pass the limit of 10, and the write is refused whole: the length stays 8, with no
  // two bytes squeezed in.
  EXPECT_THROW(item.writeU32(1), rdr::OutStreamFull);
  EXPECT_EQ(8, item.length());
}

TEST(MemOutStream, ReleaseLeavesAReusableStream) {
  rdr::MemOutStream out;
  out.writeBytes("abc", 3);
  // release() hands over the array, so the test must free it, here with delete[] through the
  // unique_ptr.
  std::unique_ptr<uint8_t[]> buf(out.release());
  EXPECT_EQ(0, memcmp(buf.get(), "abc", 3));
  EXPECT_EQ(0, out.length());
  out.writeBytes("de", 2);
  EXPECT_EQ("de", contents(out));
}

TEST(OutStream, Strings) {
  rdr::MemOutStream out;
  out.writeString("hello", 0);
  out.writeString("hello", 2);
  std::string longText(300, 'z');
  out.writeString8(longText.c_str());
  // Each string has a 32-bit length before it; a second argument of 0 means the whole text, while
  // 2 cuts it to "he". That makes 4+5+4+2 = 15 bytes.
  std::string expect("\x00\x00\x00\x05hello\x00\x00\x00\x02he", 15);
  // The length here is a single byte, so 300 characters are cut to 255 and the prefix is 0xff.
  expect += '\xff' + std::string(255, 'z');
  EXPECT_EQ(expect, contents(out));
}

TEST(OutStream, SkipAndSetPtr) {
  rdr::MemOutStream out(2);
  out.writeU8('a');
  out.skip(3);
  out.writeU8('b');
  EXPECT_EQ(5, out.length());
  EXPECT_EQ('b', out.data()[4]);
  EXPECT_EQ(0, out.bufferedBytes());
  EXPECT_EQ(&out, out.bottomStream());
}

TEST(MemOutStream, TakeStringAndTakeBuffer) {
  rdr::MemOutStream out(-1, 3);
  out.writeBytes("abc", 3);
  plat::DString text;
  out.takeString(text);
  EXPECT_STREQ("abc", text.str());
  EXPECT_EQ(3, text.length());
  EXPECT_EQ(0, out.length());

  out.writeBytes("xy", 2);
  plat::MBuf<unsigned char> buf(10, true);
  out.takeBuffer(buf);
  ASSERT_EQ(2, buf.length());
  EXPECT_EQ(0, memcmp(buf.data(), "xy", 2));
  EXPECT_TRUE(buf.wipe());
}

// A secret stream leaves no copy behind as it grows, is emptied and goes.
TEST(MemOutStream, ASecretStreamLeavesNoCopyBehind) {
  zortest::SecretBytes secret(40, zortest::SecretBytes::Letters);
  for (const char* end : {"destroyed", "cleared"}) {
    SCOPED_TRACE(end);
    {
      rdr::MemOutStream out(16);
      out.setSecret();
      out.writeBytes(secret.data(), secret.size());
      // With the 40 secret bytes this makes 140, well past the 16 asked for at the start, so the
      // buffer has to grow while it holds the secret.
      out.writeBytes(std::string(100, '-').data(), 100);
      ASSERT_EQ(0, memcmp(out.data(), secret.data(), secret.size()));
      // Comparing with a std::string compares the text, not the pointers. This round checks while
      // the stream is still alive, before its destructor could do the wiping.
      if (end == std::string("cleared")) {
        out.clear();
        EXPECT_FALSE(secret.foundElsewhere());
      }
    }
    EXPECT_FALSE(secret.foundElsewhere());
  }
}
