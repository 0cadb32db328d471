/*
 * Checks the writer that cuts messages into length-prefixed frames, by comparing the exact bytes
 * that reach a memory stream. Payload goes between startMsg and endMsg; a frame is closed when it
 * is full, when the stream is flushed or when the message ends, and only the last one carries the
 * top header bit.
 */
#include "lib1/rdr/FramedOutStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  struct Framed {
    // Must stay declared before out, which is built on its address and destroyed first.
    rdr::MemOutStream under;
    rdr::OutStreamV4 out;
    explicit Framed(int size = 65536) : under(size), out(&under) {}
    // One whole message of these bytes.
    void message(const std::string& payload, bool flush = false) {
      out.startMsg();
      out.writeBytes(payload.data(), payload.size());
      out.endMsg(flush);
    }
    std::string wire() {
      return std::string(reinterpret_cast<const char*>(under.data()), under.length());
    }
  };

  // A frame header in wire order, high byte first: 0x8001 gives 80 01, a last frame of one byte.
  std::string hdr(unsigned v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xff)};
  }

}

TEST(FramedOutStream, SmallAndEmptyMessages) {
  Framed f;
  f.message("abc");
  f.message("", true);
  // The length is given because the text ends in a zero byte, which a plain C string would lose.
  EXPECT_EQ(std::string("\x80\x03" "abc" "\x80\x00", 7), f.wire());
}

TEST(FramedOutStream, LongMessageIsSplitAtTheFrameMaximum) {
  Framed f;
  std::string payload(40000, 'p');
  f.message(payload);
  // 40000 - 32766 = 7234 = 0x1c42 bytes are left for the second frame; with the last-frame bit the
  // header is 0x9c42.
  EXPECT_EQ(hdr(0x7ffe) + payload.substr(0, 32766) + hdr(0x9c42) + payload.substr(32766),
            f.wire());
}

TEST(FramedOutStream, FramesFollowTheUnderlyingWindow) {
  Framed f(256);
  std::string payload(300, 'q');
  f.message(payload);
  std::string w = f.wire();
  // The two header bytes take their share of the 256-byte window, leaving 254 for payload and 300
  // - 254 = 46 for the next frame.
  EXPECT_EQ(hdr(254), w.substr(0, 2));
  EXPECT_EQ(hdr(0x8000 | 46), w.substr(256, 2));
}

TEST(FramedOutStream, FlushInsideAMessage) {
  Framed f;
  f.out.startMsg();
  f.out.flush();
  // A flush with no payload yet writes no empty frame.
  EXPECT_EQ(0, f.under.length());
  f.out.writeBytes("0123456789", 10);
  f.out.flush();
  f.out.writeU8('x');
  f.out.endMsg(false);
  EXPECT_EQ(hdr(10) + "0123456789" + hdr(0x8001) + "x", f.wire());
}

TEST(FramedOutStream, LengthRunsOnAcrossMessages) {
  Framed f;
  f.message("12345");
  f.out.startMsg();
  f.out.writeBytes("1234567", 7);
  // 5 + 7 payload bytes; headers do not count, and closing the message adds nothing.
  EXPECT_EQ(12, f.out.length());
  f.out.endMsg(false);
  EXPECT_EQ(12, f.out.length());
}

TEST(FramedOutStream, Misuse) {
  struct Case {
    const char* text;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*act)(rdr::OutStreamV4&);
  } cases[] = {
    {"FramedOutStream::startMsg: already in msg", [](rdr::OutStreamV4& o) { o.startMsg(); o.startMsg(); }},
    {"FramedOutStream::endMsg: not in frame", [](rdr::OutStreamV4& o) { o.endMsg(false); }},
    {"FramedOutStream::endFrame: not in frame", [](rdr::OutStreamV4& o) { o.writeU32(1); }},
  };
  for (const Case& c : cases) {
    // A fresh stream for each case, so that a message left open by one cannot change the next.
    Framed f;
    try {
      c.act(f.out);
      ADD_FAILURE() << c.text;
    } catch (rdr::FrameException& e) {
      EXPECT_STREQ(c.text, e.str());
      EXPECT_STREQ("FrameException", e.typeName());
    }
  }
}
