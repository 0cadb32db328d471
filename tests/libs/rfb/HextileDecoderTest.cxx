/*
 * Feeds hand-built hextile bodies to the decoder and checks the pixels, the damage, the bytes
 * consumed and the refusal of subrectangles that leave their tile. Every body uses an 8-bit
 * format, so a colour is one byte on the wire.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/WireWriter.h"

using namespace dectest;
using zortest::WirePixelFormat;
using zortest::WireWriter;

namespace {

  const WirePixelFormat pf8 = WirePixelFormat::bgr233();
  enum { Raw = 1, Background = 2, Foreground = 4, AnySubrects = 8, Coloured = 16 };

}

TEST(HextileDecoder, ColoursCarryOverFromTileToTile) {
  WireWriter w;
  // Tiles are 16 pixels wide, so the 80-pixel rectangle takes five, each opened by one flag byte.
  w.u8(0);                                            // background still 0
  w.u8(Background).u8(7);                             // background 7
  w.u8(0);                                            // background 7 again
  // One subrectangle of colour 9 at the tile's corner. The last byte holds width and height less
  // one, so 0x00 is a single pixel: x 48 is 9 and x 49 is background again.
  w.u8(AnySubrects | Coloured).u8(1).u8(9).u8(0x00).u8(0x00);
  // Position 0x11 is x 1, y 1 in the tile that starts at x 64, hence pixel 65, 1.
  w.u8(AnySubrects).u8(1).u8(0x11).u8(0x00);          // foreground 9 carried
  Bytes body = w.take();
  Decoded d = decodeOne(rfb::encodingHextile, rfb::Rect(0, 0, 80, 16), body, pf8, 80, 16);
  // One report for the row of tiles.
  EXPECT_EQ(d.damage, std::vector<rfb::Rect>{rfb::Rect(0, 0, 80, 16)});
  EXPECT_EQ(pixelAt(d, 80, 1, 3, 3), Bytes{0});
  EXPECT_EQ(pixelAt(d, 80, 1, 20, 3), Bytes{7});
  EXPECT_EQ(pixelAt(d, 80, 1, 40, 3), Bytes{7});
  EXPECT_EQ(pixelAt(d, 80, 1, 48, 0), Bytes{9});
  EXPECT_EQ(pixelAt(d, 80, 1, 49, 0), Bytes{7});
  EXPECT_EQ(pixelAt(d, 80, 1, 65, 1), Bytes{9});
  EXPECT_EQ(pixelAt(d, 80, 1, 64, 0), Bytes{7});
  EXPECT_EQ(d.consumed, body.size());
}

TEST(HextileDecoder, SubrectanglesMustFitTheirTile) {
  struct Case {
    int rectWidth;
    int xy, wh;   // of a subrectangle in the rectangle's last tile
    bool ok;
  } cases[] = {
    {16, 0xf0, 0x10, false},  // x 15, width 2
    {16, 0xe0, 0x10, true},   // x 14, width 2
    {20, 0x00, 0x40, false},  // width 5 in the 4-pixel tile
    {20, 0x00, 0x30, true},
    {16, 0x0f, 0x01, false},  // y 15, height 2
  };
  for (const Case& c : cases) {
    WireWriter w;
    // A width of 20 makes a 16-pixel tile and a 4-pixel one; this byte passes over the first.
    if (c.rectWidth > 16) w.u8(0);
    w.u8(AnySubrects).u8(1).u8(static_cast<unsigned>(c.xy)).u8(static_cast<unsigned>(c.wh));
    Bytes body = w.take();
    std::string error = failure([&] {
      decodeOne(rfb::encodingHextile, rfb::Rect(0, 0, c.rectWidth, 16), body, pf8, 32, 16);
    });
    EXPECT_EQ(error, c.ok ? "" : "RFB protocol error: bad hextile data") << c.xy << " " << c.wh;
  }
}
