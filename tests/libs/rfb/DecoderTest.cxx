#include "DecoderHarness.h"

#include "lib1/rdr/Inflater.h"
#include "libs/rfb/Encodings.h"
#include "tests/support/EncoderSet.h"
#include "tests/support/Encodings.h"

#include <gtest/gtest.h>

using namespace dectest;
using zortest::WirePixelFormat;
namespace enc = zortest::encoding;

namespace {

  std::vector<int> ordered(int preferred, bool copyRect) {
    rfb::registerBuiltinDecoders();
    std::vector<int> list;
    rfb::orderedEncodings(preferred, copyRect, list);
    return list;
  }

  std::unique_ptr<rfb::Decoder> makeRaw(rfb::DecoderBuffer* b) {
    return rfb::createDecoder(rfb::encodingRaw, b);
  }

}

TEST(DecoderRegistry, OrderedEncodingsPutThePreferredFamilyFirst) {
  struct Case {
    int preferred;
    std::vector<int> want;
  } cases[] = {
    {16, {16, 1, 22, 21, 15, 6, 5, 2, 0}},
    {22, {22, 1, 16, 21, 15, 6, 5, 2, 0}},
    {15, {15, 1, 5, 22, 21, 16, 6, 2, 0}},
    {6, {6, 1, 22, 21, 16, 15, 5, 2, 0}},
    {0, {0, 1, 22, 21, 16, 15, 6, 5, 2}},
    {-1, {1, 22, 21, 16, 15, 6, 5, 2, 0}},
    {1, {1, 22, 21, 16, 15, 6, 5, 2, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ordered(c.preferred, true), c.want) << c.preferred;
  EXPECT_EQ(ordered(7, false), (std::vector<int>{22, 21, 16, 15, 6, 5, 2, 0}));
}

TEST(DecoderRegistry, RegisteringAgainReplacesTheFactory) {
  rfb::registerBuiltinDecoders();
  rfb::DecoderBuffer buffer;
  EXPECT_EQ(rfb::createDecoder(7, &buffer), nullptr);
  rfb::registerDecoder(7, makeRaw);
  rfb::registerDecoder(7, makeRaw);
  EXPECT_NE(rfb::createDecoder(7, &buffer), nullptr);
  std::vector<int> list;
  rfb::orderedEncodings(7, true, list);
  EXPECT_EQ(list, (std::vector<int>{7, 1, 22, 21, 16, 15, 6, 5, 2, 0}));
}

TEST(DecoderBuffer, OnlyGrows) {
  rfb::DecoderBuffer buffer;
  EXPECT_EQ(buffer.stripLimit, 16384);
  uint8_t* first = buffer.grow(100);
  EXPECT_EQ(buffer.size(), 100u);
  EXPECT_EQ(buffer.grow(50), first);
  buffer.grow(200);
  EXPECT_EQ(buffer.size(), 200u);
}

// Every decoder against the scripted server's own encoders: the picture
// comes back exactly (JPEG nearly), and a body arriving one byte at a time
// gives the same pixels and damage as one arriving whole.
namespace {

  struct RoundTrip {
    int encoding;
    const char* format;
    bool framed;
  };

  class DecoderRoundTrip : public testing::TestWithParam<RoundTrip> {};

  std::vector<RoundTrip> roundTrips() {
    std::vector<RoundTrip> out;
    const char* formats[] = {"rgb888", "bgr888", "rgb888be", "rgb888p24", "rgb565",
                             "rgb565be", "rgb555", "bgr233", "pal8"};
    for (int e : {enc::Raw, enc::RRE, enc::Hextile, enc::Zlib, enc::TRLE, enc::ZRLE})
      for (const char* f : formats) out.push_back({e, f, false});
    for (int e : {enc::JPEG, enc::JRLE})
      for (const char* f : {"rgb888", "bgr888", "rgb888be", "rgb888p24", "rgb565"})
        out.push_back({e, f, false});
    for (int e : {enc::Raw, enc::Zlib, enc::ZRLE, enc::JRLE, enc::JPEG})
      out.push_back({e, "rgb888", true});
    return out;
  }

  // JPEG keeps smooth pictures close; the test pattern's checkerboard and
  // noise are beyond what a lossy coder is asked to keep.
  zortest::Image smoothPicture(int w, int h) {
    zortest::Image image(w, h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        image.at(x, y) = {static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                          static_cast<uint8_t>(128 + (x - y) / 4), 255};
    return image;
  }

  // Damage reports as the single rows they cover, in report order.
  std::vector<rfb::Rect> rowsOf(const std::vector<rfb::Rect>& damage) {
    std::vector<rfb::Rect> rows;
    for (const rfb::Rect& d : damage)
      for (int y = d.tl.y; y < d.br.y; y++) rows.push_back(rfb::Rect(d.tl.x, y, d.br.x, y + 1));
    return rows;
  }

  std::string name(const testing::TestParamInfo<RoundTrip>& info) {
    return std::string(rfb::encodingName(info.param.encoding)) + "_" + info.param.format +
           (info.param.framed ? "_framed" : "");
  }

}

TEST_P(DecoderRoundTrip, ReproducesTheImageWholeAndInPieces) {
  RoundTrip p = GetParam();
  WirePixelFormat wpf;
  ASSERT_TRUE(WirePixelFormat::fromName(p.format, wpf));
  bool lossy = p.encoding == enc::JPEG || p.encoding == enc::JRLE;

  for (bool dripCase : {false, true}) {
    // Dripping revisits every shortage, so it runs on a smaller picture.
    int w = dripCase ? 70 : 100, h = dripCase ? 40 : 70;
    zortest::Image image = lossy ? smoothPicture(w, h) : zortest::Image::testPattern(w, h);
    std::vector<zortest::Rect> rects = {{0, 0, w, h}, {10, 5, 37, 29}, {w - 20, h - 3, 20, 3}};
    zortest::EncoderSet encoders(p.framed);
    std::vector<Bytes> bodies;
    std::vector<rfb::Rect> rr;
    for (const zortest::Rect& r : rects) {
      bodies.push_back(encoders.encode(p.encoding, image, r, wpf));
      rr.push_back(toRect(r));
    }
    rfb::PixelFormat pf = toPF(wpf);
    Decoded whole = decodeAll(p.encoding, rr, bodies, pf, w, h, false, p.framed);
    // Every inflate engine built in gives the same pixels.
    bool inflates = p.encoding == enc::Zlib || p.encoding == enc::ZRLE || p.encoding == enc::JRLE;
    if (inflates && rdr::Inflater::isalBuilt()) {
      rdr::InflateEngine before = rdr::Inflater::defaultEngine();
      for (rdr::InflateEngine e : {rdr::InflateEngine::Zlib, rdr::InflateEngine::Isal}) {
        rdr::Inflater::setDefaultEngine(e);
        Decoded other = decodeAll(p.encoding, rr, bodies, pf, w, h, dripCase, p.framed);
        EXPECT_EQ(other.pixels, whole.pixels) << "engine " << static_cast<int>(e);
        EXPECT_EQ(other.consumed, whole.consumed) << "engine " << static_cast<int>(e);
      }
      rdr::Inflater::setDefaultEngine(before);
    }
    Target check(pf, w, h);
    memcpy(check.fb.getPixelsRW(check.fb.getRect(), nullptr), whole.pixels.data(),
           whole.pixels.size());
    expectImage(check.fb, image, image.bounds(), wpf, lossy ? 12 : 0);
    size_t total = 0;
    for (const Bytes& b : bodies) total += p.framed ? framed(b).size() : b.size();
    EXPECT_EQ(whole.consumed, total);

    if (!dripCase) continue;
    Decoded pieces = decodeAll(p.encoding, rr, bodies, pf, w, h, true, p.framed);
    EXPECT_GT(pieces.blocks, 0);
    EXPECT_EQ(pieces.pixels, whole.pixels);
    // A JPEG image arriving slowly is reported as far as it got each time
    // it waits: the same rows, each once, in other bands.
    if (lossy)
      EXPECT_EQ(rowsOf(pieces.damage), rowsOf(whole.damage));
    else
      EXPECT_EQ(pieces.damage, whole.damage);
    EXPECT_EQ(pieces.consumed, total);
  }
}

INSTANTIATE_TEST_SUITE_P(AllEncodings, DecoderRoundTrip, testing::ValuesIn(roundTrips()), name);

// A rectangle large enough to be inflated on a second thread while its
// tiles are drawn, plain and framed: whole, arriving in pieces, and with
// small and large rectangles of the same stream around it.
TEST(DecoderRoundTripLarge, ARectangleInflatedAheadGivesTheSamePixels) {
  WirePixelFormat wpf;
  ASSERT_TRUE(WirePixelFormat::fromName("rgb888", wpf));
  rfb::PixelFormat pf = toPF(wpf);
  // The test pattern's noise keeps each large body above 64 KiB.
  const int w = 300, h = 240;
  zortest::Image image = zortest::Image::testPattern(w, h);
  for (bool isFramed : {false, true}) {
    SCOPED_TRACE(isFramed ? "framed" : "plain");
    std::vector<zortest::Rect> rects = {{0, 0, w, h}, {10, 5, 37, 29}, {0, 0, w, h}};
    zortest::EncoderSet encoders(isFramed);
    std::vector<Bytes> bodies;
    std::vector<rfb::Rect> rr;
    size_t total = 0;
    for (const zortest::Rect& r : rects) {
      bodies.push_back(encoders.encode(enc::ZRLE, image, r, wpf));
      rr.push_back(toRect(r));
      total += isFramed ? framed(bodies.back()).size() : bodies.back().size();
    }
    Decoded whole = decodeAll(enc::ZRLE, rr, bodies, pf, w, h, false, isFramed);
    Target check(pf, w, h);
    memcpy(check.fb.getPixelsRW(check.fb.getRect(), nullptr), whole.pixels.data(),
           whole.pixels.size());
    expectImage(check.fb, image, image.bounds(), wpf);
    EXPECT_EQ(whole.consumed, total);

    Decoded pieces = decodeAll(enc::ZRLE, rr, bodies, pf, w, h, true, isFramed, 1021);
    EXPECT_GT(pieces.blocks, 0);
    EXPECT_EQ(pieces.pixels, whole.pixels);
    EXPECT_EQ(pieces.consumed, total);
  }
}
