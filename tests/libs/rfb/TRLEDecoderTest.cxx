/*
 * Decodes hand-built TRLE tiles and checks the pixels, the damage and the number of bytes
 * consumed. Tiles are up to 16 pixels wide, and the first byte of each selects its form: 0 is raw,
 * 1 solid, small counts from 2 a palette with indices, 127 the same with the previous palette, 128
 * plain runs, 129 palette runs with the previous palette, and 130 upwards palette runs with 128
 * less entries. The palette store outlives a tile, so the order of tiles and rectangles matters.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/WireWriter.h"

using namespace dectest;
using zortest::WirePixelFormat;
using zortest::WireWriter;

namespace {

  const WirePixelFormat pf8 = WirePixelFormat::bgr233();

  // Copies n pixels of row y from column x0. The offset is not scaled by a pixel size, so this
  // fits only formats of one byte per pixel, and fbW must be the width of the framebuffer.
  Bytes row(const Decoded& d, int fbW, int y, int x0, int n) {
    size_t at = static_cast<size_t>(y) * fbW + x0;
    return Bytes(d.pixels.begin() + at, d.pixels.begin() + at + n);
  }

}

TEST(TRLEDecoder, SolidThenReusedSolidReadsNothingMore) {
  // Two 16 x 16 tiles. The solid one leaves a palette of one colour, so 129 has nothing to choose
  // between and no run data follows it. Pixel 31,15 is the last one of the second tile.
  Bytes body = {1, 0x33, 129};
  Decoded d = decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 32, 16), body, pf8, 32, 16);
  EXPECT_EQ(d.consumed, 3u);
  EXPECT_EQ(pixelAt(d, 32, 1, 31, 15), Bytes{0x33});
  EXPECT_EQ(d.damage, std::vector<rfb::Rect>{rfb::Rect(0, 0, 32, 16)});
}

TEST(TRLEDecoder, PaletteSurvivesRawTilesAndRectangles) {
  // Tiles of 16 x 1: a 4-entry packed palette (2-bit indices), a raw tile,
  // then 127 reusing the 4 entries.
  WireWriter w;
  w.u8(4).u8(10).u8(20).u8(30).u8(40);
  w.u8(0x1b).u8(0xe4).u8(0x00).u8(0xff);  // 0 1 2 3, 3 2 1 0, 0 0 0 0, 3 3 3 3
  w.u8(0);
  for (int i = 0; i < 16; i++) w.u8(static_cast<unsigned>(100 + i));
  // The raw tile leaves the palette alone, so 0xe4 (indices 3 2 1 0) still gives 40 30 20 10, and
  // 0x55, index 1 four times, gives 20.
  w.u8(127).u8(0xe4).u8(0x1b).u8(0x55).u8(0xaa);
  Bytes first = w.take();
  Bytes second = {127, 0xff, 0x00, 0x00, 0x00};  // the next rectangle still has them
  Decoded d = decodeAll(rfb::encodingTRLE, {rfb::Rect(0, 0, 48, 1), rfb::Rect(0, 1, 16, 2)},
                        {first, second}, toPF(pf8), 48, 2, false);
  EXPECT_EQ(row(d, 48, 0, 0, 8), (Bytes{10, 20, 30, 40, 40, 30, 20, 10}));
  EXPECT_EQ(row(d, 48, 0, 16, 3), (Bytes{100, 101, 102}));
  EXPECT_EQ(row(d, 48, 0, 32, 12), (Bytes{40, 30, 20, 10, 10, 20, 30, 40, 20, 20, 20, 20}));
  EXPECT_EQ(row(d, 48, 1, 0, 6), (Bytes{40, 40, 40, 40, 10, 10}));
  EXPECT_EQ(d.consumed, first.size() + second.size());
}

TEST(TRLEDecoder, TwoColourRowsOfWholeAndPartBytes) {
  // A 16-wide tile (whole index bytes) and a 13-wide one (the last byte
  // part used), two rows each, with one-bit indices.
  WireWriter w;
  // The first pixel is in the highest bit: 0xa5 is 10100101, which gives 9 7 9 7 7 9 7 9 with the
  // palette 7, 9.
  w.u8(2).u8(7).u8(9).u8(0xa5).u8(0x0f).u8(0xff).u8(0x00);
  // 0xa8 is 10101000: the top five bits are pixels 8 to 12 of the row and the low three are
  // padding. The next row starts on a fresh byte, so the 1 in 0x08 is its last pixel.
  w.u8(2).u8(1).u8(2).u8(0x96).u8(0xa8).u8(0x00).u8(0x08);
  Bytes body = w.take();
  Decoded d = decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 29, 2), body, pf8, 29, 2);
  EXPECT_EQ(row(d, 29, 0, 0, 16), (Bytes{9, 7, 9, 7, 7, 9, 7, 9, 7, 7, 7, 7, 9, 9, 9, 9}));
  EXPECT_EQ(row(d, 29, 1, 0, 16), (Bytes{9, 9, 9, 9, 9, 9, 9, 9, 7, 7, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(row(d, 29, 0, 16, 13), (Bytes{2, 1, 1, 2, 1, 2, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(row(d, 29, 1, 16, 13), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(d.consumed, body.size());
}

TEST(TRLEDecoder, LargePaletteUsesAByteAnIndex) {
  WireWriter w;
  w.u8(20);
  for (int i = 0; i < 20; i++) w.u8(static_cast<unsigned>(200 + i));
  // Indices run from 19 down to 4, one byte each, so the first pixels are the last palette
  // entries, 219, 218 and 217.
  for (int i = 0; i < 16; i++) w.u8(static_cast<unsigned>(19 - i));
  Bytes body = w.take();
  Decoded d = decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 16, 1), body, pf8, 16, 1);
  EXPECT_EQ(row(d, 16, 0, 0, 3), (Bytes{219, 218, 217}));
  EXPECT_EQ(d.consumed, body.size());
}

TEST(TRLEDecoder, RunLengthTiles) {
  WireWriter w;
  // A length byte holds the run less one, so 2 means 3 pixels and 12 means 13, together the 16 of
  // the tile.
  w.u8(128).u8(5).u8(2).u8(9).u8(12);                 // plain: 3 of 5, 13 of 9
  // The top bit of an index says that a length follows; without it the index stands for one pixel.
  // Here 0x80, 4 is five of entry 0, 1 is one of entry 1, and 0x81, 9 is ten of entry 1.
  w.u8(130).u8(1).u8(2).u8(0x80).u8(4).u8(1).u8(0x81).u8(9);  // palette: 5 x 1, 2, 10 x 2
  Bytes body = w.take();
  Decoded d = decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 32, 1), body, pf8, 32, 1);
  EXPECT_EQ(row(d, 32, 0, 0, 4), (Bytes{5, 5, 5, 9}));
  EXPECT_EQ(row(d, 32, 0, 15, 1), Bytes{9});
  EXPECT_EQ(row(d, 32, 0, 16, 7), (Bytes{1, 1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(row(d, 32, 0, 31, 1), Bytes{2});
}

TEST(TRLEDecoder, MalformedTilesAreRefused) {
  WireWriter w;
  w.u8(20);
  for (int i = 0; i < 20; i++) w.u8(static_cast<unsigned>(i));
  for (int i = 0; i < 15; i++) w.u8(0);
  w.u8(128);  // a byte index past the 128-entry palette store
  // Followed by more than the tile could take, so that runs are read
  // straight from the window.
  auto padded = [](Bytes b) {
    b.resize(b.size() + 100, 0);
    return b;
  };
  // The tiles hold 16 pixels. A length byte of 255 is continued by the next one, so 255, 255, 3 is
  // a run of 514. In the second case 10 and 7 pixels make 17, and in the last one 3 and 14 do,
  // each one pixel too many.
  struct Case {
    const char* what;
    Bytes body;
  } cases[] = {
    {"run beyond the tile", {128, 5, 255, 255, 3}},
    {"second run beyond the tile", {128, 5, 9, 7, 6}},
    {"byte index past the palette store", w.take()},
    {"run beyond the tile, data after", padded({128, 5, 255, 255, 3})},
    {"palette run beyond the tile, data after", padded({130, 1, 2, 0x81, 2, 0x80, 13})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure([&] {
                decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 32, 1), c.body, pf8, 32, 1);
              }),
              "RFB protocol error: bad xrle data")
      << c.what;
}

TEST(TRLEDecoder, IndicesPastThePaletteTakeTheStoredEntry) {
  // The first tile leaves 4 entries; the second, with fewer, indexes entry 2
  // or 3. A fresh decoder's store is zero.
  Bytes seed = {4, 10, 20, 30, 40, 0x00, 0x00, 0x00, 0x00};
  // Three entries still need two-bit indices, so 0xc0 starts with index 3, where the seed left 40,
  // and goes on with index 0, the new entry 1. In the run case 0x83, 14 is fifteen pixels of index
  // 3. The unseeded case reuses a palette of two, and index 2 reads the zero no tile has written.
  struct Case {
    const char* what;
    bool seeded;
    Bytes tile;
    Bytes first2;
  } cases[] = {
    {"packed index", true, {3, 1, 2, 3, 0xc0, 0, 0, 0}, {40, 1}},
    {"run index", true, {131, 1, 2, 3, 0x83, 14, 0x00}, {40, 40}},
    {"single index", true, {131, 1, 2, 3, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {40, 1}},
    {"reused palette", false, {2, 1, 2, 0x00, 0x00, 129, 0x82, 14, 0x00}, {0, 0}},
  };
  for (const Case& c : cases) {
    // The tile under test must be the second one, at x 16. The seed fills the first 16 pixels, and
    // the unseeded case brings its own first tile.
    Bytes body = c.seeded ? seed : Bytes();
    body.insert(body.end(), c.tile.begin(), c.tile.end());
    Decoded d = decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 32, 1), body, pf8, 32, 1);
    EXPECT_EQ(row(d, 32, 0, 16, 2), c.first2) << c.what;
    EXPECT_EQ(d.consumed, body.size()) << c.what;
  }
}

TEST(TRLEDecoder, CompactPixelsOfThe32BitLayouts) {
  WirePixelFormat low = WirePixelFormat::rgb888();  // colour in bits 0-23
  WirePixelFormat high = low;                       // colour in bits 8-31
  high.redShift = 24;
  high.greenShift = 16;
  high.blueShift = 8;
  WirePixelFormat alpha = low;                      // alpha in bits 24-31
  alpha.alphaMax = 255;
  alpha.alphaShift = 24;
  // A compact pixel leaves out the byte that carries no colour, and the decoder puts a zero in its
  // place: last in memory for colour in bits 0-23, first for bits 8-31 or the big-endian layout.
  // With alpha all four bytes carry data, so none is left out.
  struct Case {
    WirePixelFormat pf;
    Bytes cpixel;
    Bytes memory;
  } cases[] = {
    {low, {1, 2, 3}, {1, 2, 3, 0}},
    {high, {1, 2, 3}, {0, 1, 2, 3}},
    {alpha, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {WirePixelFormat::rgb888BigEndian(), {1, 2, 3}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    Bytes body = {1};
    body.insert(body.end(), c.cpixel.begin(), c.cpixel.end());
    Decoded d = decodeOne(rfb::encodingTRLE, rfb::Rect(0, 0, 2, 2), body, c.pf, 2, 2);
    EXPECT_EQ(pixelAt(d, 2, 4, 1, 1), c.memory) << c.pf.toString();
    EXPECT_EQ(d.consumed, body.size());
  }
}

TEST(TRLEDecoder, RunsCrossTileRowsAndLeaveTheNeighboursAlone) {
  // A 16 x 3 plain run-length tile whose runs end inside rows, at their
  // ends and beyond them, and a 3 x 3 palette run-length tile, as two
  // rectangles with untouched pixels between and around them.
  struct Format {
    WirePixelFormat pf;
    int cpixelBytes;
  } formats[] = {
    {WirePixelFormat::bgr233(), 1},
    {WirePixelFormat::rgb565(), 2},
    {WirePixelFormat::rgb888(), 3},
    {WirePixelFormat::rgb888Packed(), 3},
  };
  const rfb::Rect wide(2, 1, 18, 4), narrow(19, 1, 22, 4);
  const int fbW = 24, fbH = 5;
  // The lengths add up to 48, the whole tile. Colour 3 ends exactly at the end of the first row,
  // and colour 4 covers the second row and one pixel of the third.
  const std::pair<int, int> plainRuns[] = {{1, 1}, {2, 5}, {3, 10}, {4, 17}, {5, 1}, {6, 14}};
  // Nine pixels in all: the run of six starts at the end of the first row, fills the second and
  // ends one pixel short of the tile's last.
  const std::pair<int, int> paletteRuns[] = {{7, 1}, {8, 1}, {7, 6}, {8, 1}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.pf.toString());
    const int n = f.pf.bytesPerPixel();
    // Colour k: compact bytes k * 16 + 1, + 2, ..., none of them 0xcd, the
    // untouched framebuffer's.
    auto cpixel = [&](int k) {
      Bytes b;
      for (int i = 0; i < f.cpixelBytes; i++) b.push_back(static_cast<uint8_t>(k * 16 + i + 1));
      return b;
    };
    Bytes plain = {128}, palette = {130};
    std::vector<int> expected;  // colour by tile pixel, the wide tile first
    for (auto run : plainRuns) {
      Bytes c = cpixel(run.first);
      plain.insert(plain.end(), c.begin(), c.end());
      plain.push_back(static_cast<uint8_t>(run.second - 1));
      expected.insert(expected.end(), static_cast<size_t>(run.second), run.first);
    }
    for (int k : {7, 8}) {
      Bytes c = cpixel(k);
      palette.insert(palette.end(), c.begin(), c.end());
    }
    for (auto run : paletteRuns) {
      // Colours 7 and 8 are palette entries 0 and 1. A run of six of colour 7 is written as 0x80,
      // 5, a single pixel of colour 8 as just 1.
      palette.push_back(static_cast<uint8_t>(run.first - 7 + (run.second > 1 ? 128 : 0)));
      if (run.second > 1) palette.push_back(static_cast<uint8_t>(run.second - 1));
      expected.insert(expected.end(), static_cast<size_t>(run.second), run.first);
    }
    Decoded d = decodeAll(rfb::encodingTRLE, {wide, narrow}, {plain, palette}, toPF(f.pf), fbW,
                          fbH, false);
    EXPECT_EQ(d.consumed, plain.size() + palette.size());
    for (int y = 0; y < fbH; y++)
      for (int x = 0; x < fbW; x++) {
        Bytes want(static_cast<size_t>(n), 0xcd);
        rfb::Point at(x, y);
        // Turns a framebuffer position into an index in expected: 2,1 gives 0 and 17,3 gives 47,
        // then 19,1 gives 48 and 21,3 gives 56. Colours start at 1, so 0 can stand for an
        // untouched pixel.
        int k = wide.contains(at)     ? expected[static_cast<size_t>((y - 1) * 16 + x - 2)]
                : narrow.contains(at) ? expected[static_cast<size_t>(48 + (y - 1) * 3 + x - 19)]
                                      : 0;
        if (k) {
          want = cpixel(k);
          // Adds the zero byte that a compact pixel leaves out, where the pixel in memory is
          // longer than the compact one.
          want.resize(static_cast<size_t>(n), 0);
        }
        ASSERT_EQ(pixelAt(d, fbW, n, x, y), want) << "at " << x << "," << y;
      }
  }
}
