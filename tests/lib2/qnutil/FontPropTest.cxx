/*
 * These tests feed hand-built font data to the reader and check its limits, its error texts and
 * the metrics it reports. Data goes either straight from memory through a stream or, under a name,
 * through the resource registry to FontProp::load. Further tests look up characters in present and
 * missing pages and draw the missing mark into a pixel buffer.
 */
#include "lib2/qnutil/FontProp.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "tests/lib2/qnutil/TestFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using qnutil::FontProp;
using qnutiltest::FontBuilder;
using qnutiltest::TestGlyph;

namespace {

  // Turns the outcome into a string, so that one comparison covers both success, "read", and the
  // exact error text.
  std::string readFailure(const zortest::Bytes& data) {
    rdr::MemInStream in(data.data(), data.size());
    try {
      FontProp font(in);
    } catch (plat::Exception& e) {
      return e.str();
    }
    return "read";
  }

  // A font of no further pages whose glyph 'A' ends its bitmap at end.
  zortest::Bytes endingAt(uint32_t end) {
    zortest::Bytes data = FontBuilder(10, {}).bytes();
    // Glyph 'A' at record 65: offset end - 1, one byte of one row.
    size_t record = 4 + 10 * 65;
    // The offset is stored with its highest byte first: for an end of 4194304 the four bytes are
    // 00 3f ff ff.
    for (int i = 0; i < 4; i++) data[record + i] = uint8_t((end - 1) >> (24 - 8 * i));
    data[record + 8] = 8;
    data[record + 9] = 1;
    // The bitmap data starts after the 4-byte head and 128 records of ten bytes, 1280 in all, and
    // is filled up to end so that the stream itself does not run short.
    data.resize(4 + 1280 + end, 0);
    return data;
  }

}

TEST(FontProp, PageCountAndBitmapSizeHaveLimits) {
  std::vector<uint32_t> starts;
  for (uint32_t i = 1; i <= 1023; i++) starts.push_back(i * 128);
  EXPECT_EQ("read", readFailure(FontBuilder(10, starts).bytes()));
  // Page zero is always there, so 1023 further pages make 1024, the most that is accepted; this
  // one is too many.
  starts.push_back(1024 * 128);
  EXPECT_EQ("Bad font data", readFailure(FontBuilder(10, starts).bytes()));

  EXPECT_EQ("read", readFailure(endingAt(4194304)));
  EXPECT_EQ("Bad font data", readFailure(endingAt(4194305)));

  zortest::Bytes cut = FontBuilder(10, {0x80}).bytes();
  cut.resize(cut.size() - 1);
  EXPECT_EQ("End of stream", readFailure(cut));
}

TEST(FontProp, LoadsFromTheRegistryOrSaysWhyNot) {
  FontBuilder(12, {0x2080}).glyph(0x20AC, TestGlyph{8, 0, 1, 6, 9, 0xfc}).registerAs("fp_euro");
  std::unique_ptr<FontProp> font(FontProp::load("fp_euro"));
  EXPECT_EQ(12, font->height);
  EXPECT_EQ(8, font->charWidth(0x20AC));
  // The page that starts at 0x2080 covers 128 characters, up to 0x20FF, and so includes 0x20AD.
  EXPECT_EQ(7, font->charWidth(0x20AD));   // a present page: glyph 0's metrics
  EXPECT_EQ(7, font->charWidth(0x4E00));   // a missing page: the missing mark
  EXPECT_EQ(7, font->charWidth(0xFFFFFFFFu));

  try {
    FontProp::load("fp_none");
    FAIL() << "loaded a missing font";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("Failed to read font fp_none: resource not found", e.str());
  }
  // The array is static because the registry is given its address and outlives this test.
  static const unsigned char notGzip[] = "plain text";
  qnutil::registerResource("fp_plain.gz", sizeof(notGzip), notGzip);
  try {
    FontProp::load("fp_plain");
    FAIL() << "loaded plain text";
  } catch (plat::Exception& e) {
    EXPECT_EQ(0, std::string(e.str()).find("Failed to read font fp_plain: ")) << e.str();
  }
}

TEST(FontProp, PageZeroOnlyDrawsTheMissingMarkAboveAscii) {
  FontBuilder(10, {}).glyph('A', TestGlyph{6, 0, 0, 3, 3, 0xe0}).registerAs("fp_ascii");
  std::unique_ptr<FontProp> font(FontProp::load("fp_ascii"));
  rfb::ManagedPixelBuffer pb(rfb::PixelFormat::rgb888(), rfb::Point(20, 10));
  for (unsigned c : {0x80u, 0xE9u, 0x20ACu}) {
    // Clearing the buffer keeps the mark of the previous character from satisfying the checks.
    pb.fillRect(pb.getRect(), 0);
    rfb::Point pen(0, 0);
    font->drawChar(&pb, c, &pen, 0xffffff);
    // The 5 x 5 block at (1, 2).
    EXPECT_EQ(0xffffffu, pb.getPixel(rfb::Point(1, 2))) << c;
    EXPECT_EQ(0xffffffu, pb.getPixel(rfb::Point(5, 6))) << c;
    EXPECT_EQ(0u, pb.getPixel(rfb::Point(6, 6))) << c;
    EXPECT_EQ(7, font->charWidth(c));
  }
}
