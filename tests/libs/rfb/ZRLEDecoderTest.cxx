/*
 * Feeds hand-built ZRLE tiles through the decoder harness to test the run-length limits. Each tile
 * is compressed by a Deflater and given a length field, then decoded into a framebuffer whose
 * pixels, damage and consumed bytes are checked. The cases cover a run past the tile's end, the
 * largest inflated tile and a rectangle without area.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/Deflater.h"
#include "tests/support/ZlibEncoder.h"

using namespace dectest;
using zortest::WirePixelFormat;

TEST(ZRLEDecoder, ARunBeyondThe64x64TileIsRefused) {
  // 3600 pixels, then a run of 1 + 255 + 255 + 3 = 514 with 496 left.
  Bytes tile = {128, 7};
  // A run is 1 plus its length bytes, ending at the first byte below 255. For 3600 pixels the
  // bytes add up to 3599: fourteen times 255 and then 29.
  for (int n = 3599; n > 0; n -= 255) tile.push_back(static_cast<uint8_t>(std::min(n, 255)));
  if (3599 % 255 == 0) tile.push_back(0);
  Bytes bad = tile;
  bad.insert(bad.end(), {8, 255, 255, 3});
  Bytes good = tile;
  good.insert(good.end(), {8, 255, 240});  // exactly the 496 left
  zortest::Deflater deflater;
  Bytes body = zortest::withLengthField(true, deflater.compress(good));
  Decoded d = decodeOne(rfb::encodingZRLE, rfb::Rect(0, 0, 64, 64), body,
                        WirePixelFormat::bgr233(), 64, 64);
  EXPECT_EQ(pixelAt(d, 64, 1, 63, 63), Bytes{8});
  // Pixel (15, 56) has index 56 x 64 + 15 = 3599, the last one of the first run.
  EXPECT_EQ(pixelAt(d, 64, 1, 15, 56), Bytes{7});

  zortest::Deflater fresh;
  body = zortest::withLengthField(true, fresh.compress(bad));
  EXPECT_EQ(failure([&] {
              decodeOne(rfb::encodingZRLE, rfb::Rect(0, 0, 64, 64), body,
                        WirePixelFormat::bgr233(), 64, 64);
            }),
            "RFB protocol error: bad xrle data");
}

TEST(ZRLEDecoder, TheLargestTileFitsTheInflatedBuffer) {
  // Single-pixel runs of 4-byte pixels: 1 + 4096 x 5 bytes in one tile.
  WirePixelFormat wpf = WirePixelFormat::rgb888();
  // With alpha in bits 24 to 31 a pixel takes all 4 bytes in the tile, not the 3 of a compact
  // pixel.
  wpf.alphaMax = 255;
  wpf.alphaShift = 24;
  Bytes tile = {128};
  for (int i = 0; i < 4096; i++) tile.insert(tile.end(), {uint8_t(i), uint8_t(i >> 8), 1, 2, 0});
  zortest::Deflater deflater;
  Bytes body = zortest::withLengthField(true, deflater.compress(tile));
  for (bool dripping : {false, true}) {
    Decoded d = decodeAll(rfb::encodingZRLE, {rfb::Rect(0, 0, 64, 64)}, {body}, toPF(wpf), 64,
                          64, dripping);
    // The last pixel is i = 4095 = 0x0fff, hence the low byte 0xff and then 0x0f.
    EXPECT_EQ(pixelAt(d, 64, 4, 63, 63), (Bytes{0xff, 0x0f, 1, 2}));
    EXPECT_EQ(d.consumed, body.size());
  }
}

TEST(ZRLEDecoder, AnEmptyRectangleDrainsItsData) {
  zortest::Deflater deflater;
  Bytes body = zortest::withLengthField(true, deflater.compress(Bytes(50, 9)));
  Decoded d = decodeOne(rfb::encodingZRLE, rfb::Rect(3, 3, 3, 9), body,
                        WirePixelFormat::bgr233(), 8, 8);
  EXPECT_TRUE(d.damage.empty());
  EXPECT_EQ(d.consumed, body.size());
}
