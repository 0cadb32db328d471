/*
 * Decodes hand-built RRE bodies (a count, a background pixel, then subrectangles with a colour and
 * a position relative to the rectangle) and checks pixels, damage and bytes consumed. Pixels the
 * decoder leaves alone still hold 0xcd.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/WireWriter.h"

using namespace dectest;
using zortest::WirePixelFormat;
using zortest::WireWriter;

namespace {
  const WirePixelFormat pf8 = WirePixelFormat::bgr233();
}

TEST(RREDecoder, NoSubrectanglesFillTheBackground) {
  Bytes body = WireWriter().u32(0).u8(0x42).take();
  Decoded d = decodeOne(rfb::encodingRRE, rfb::Rect(2, 3, 6, 5), body, pf8, 8, 8);
  EXPECT_EQ(d.damage, std::vector<rfb::Rect>{rfb::Rect(2, 3, 6, 5)});
  EXPECT_EQ(pixelAt(d, 8, 1, 2, 3), Bytes{0x42});
  EXPECT_EQ(pixelAt(d, 8, 1, 5, 4), Bytes{0x42});
  EXPECT_EQ(pixelAt(d, 8, 1, 6, 4), Bytes{0xcd});
  EXPECT_EQ(d.consumed, body.size());
}

TEST(RREDecoder, SubrectanglesStayInsideTheirRectangle) {
  WireWriter w;
  w.u32(2).u8(1);
  // Starts at 15,15 and would reach 35,35, but is cut off at 20,20: 19,19 is painted while 20,20
  // and 21,15 keep 0xcd.
  w.u8(2).u16(5).u16(5).u16(20).u16(20);    // reaches beyond the rectangle
  w.u8(3).u16(30).u16(0).u16(4).u16(4);     // wholly outside it
  Bytes body = w.take();
  Decoded d = decodeOne(rfb::encodingRRE, rfb::Rect(10, 10, 20, 20), body, pf8, 40, 40);
  EXPECT_EQ(d.damage, std::vector<rfb::Rect>{rfb::Rect(10, 10, 20, 20)});
  EXPECT_EQ(pixelAt(d, 40, 1, 19, 19), Bytes{2});
  EXPECT_EQ(pixelAt(d, 40, 1, 20, 20), Bytes{0xcd});
  EXPECT_EQ(pixelAt(d, 40, 1, 21, 15), Bytes{0xcd});
  EXPECT_EQ(pixelAt(d, 40, 1, 12, 12), Bytes{1});
  EXPECT_EQ(d.consumed, body.size());
}
