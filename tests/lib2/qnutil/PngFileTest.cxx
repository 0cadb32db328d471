/*
 * These tests encode tiny PNG files in memory, decode them with PngFile and compare the pixels as
 * 32-bit values. The constructor reads the header, after which format and size are known; the
 * pixels come only when the file is loaded into a buffer. Damaged data is tried at both stages,
 * and each error must name the image.
 */
#include "lib2/qnutil/PngFile.h"

#include "lib2/rfb/ManagedPixelBuffer.h"
#include "tests/support/Png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qnutil::PngException;
using qnutil::PngFile;
using zortest::PngLayout;
using zortest::Rgba;

namespace {

  // Two pixels: the first opaque red-ish, the second half-transparent blue.
  const Rgba red{200, 100, 50, 255}, blue{10, 20, 250, 128};

  PngLayout twoPixels(int colourType, int bitDepth, std::vector<uint8_t> row) {
    PngLayout s;
    s.width = 2;
    s.height = 1;
    s.colourType = colourType;
    s.bitDepth = bitDepth;
    s.rows = {row};
    return s;
  }

  // At four bits both palette indexes share one byte, the first in the high half, so 0x01 means 0
  // then 1. At eight bits each index has its own byte.
  PngLayout palette(int bitDepth, bool withAlpha) {
    PngLayout s = twoPixels(3, bitDepth, bitDepth == 4 ? std::vector<uint8_t>{0x01}
                                                     : std::vector<uint8_t>{0, 1});
    Rgba second = blue;
    if (!withAlpha) second.a = 255;
    s.palette = {red, second};
    return s;
  }

  // The decoded pixels, as 32-bit values of the loader's format.
  std::vector<uint32_t> decode(PngFile& file) {
    rfb::ManagedPixelBuffer pb(&file);
    std::vector<uint32_t> out;
    for (int x = 0; x < pb.width(); x++) out.push_back(pb.getPixel(rfb::Point(x, 0)));
    return out;
  }

  // Builds the expected value with alpha or zero in the top byte: red is 0xffc86432 with alpha and
  // 0x00c86432 without.
  uint32_t pixel(const Rgba& c, bool alpha) {
    return (alpha ? uint32_t(c.a) << 24 : 0) | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
  }

}

TEST(PngFile, EveryColourTypeBecomesEightBitBgrWithAlphaOrAZeroFiller) {
  const Rgba opaqueBlue{blue.r, blue.g, blue.b, 255};
  const Rgba grey90{90, 90, 90, 255}, grey40{40, 40, 40, 128};
  struct Case {
    const char* what;
    PngLayout layout;
    int depth;
    std::vector<uint32_t> pixels;
  } cases[] = {
    {"8-bit palette", palette(8, false), 24, {pixel(red, false), pixel(opaqueBlue, false)}},
    {"8-bit palette with tRNS", palette(8, true), 32, {pixel(red, true), pixel(blue, true)}},
    {"4-bit palette", palette(4, false), 24, {pixel(red, false), pixel(opaqueBlue, false)}},
    {"grey with alpha", twoPixels(4, 8, {90, 255, 40, 128}), 32, {pixel(grey90, true), pixel(grey40, true)}},
    {"16-bit RGB", twoPixels(2, 16, {200, 1, 100, 2, 50, 3, 10, 0xff, 20, 0xfe, 250, 0}), 24, {pixel(red, false), pixel(Rgba{10, 20, 250, 0}, false)}},
  };
  // In the 16-bit case only the high byte of each sample survives: 10 followed by 0xff stays 10
  // and is not rounded up to 11.
  for (Case& c : cases) {
    std::vector<uint8_t> png = zortest::encodePng(c.layout);
    PngFile file(static_cast<int>(png.size()), png.data(), false, c.what);
    rfb::PixelFormat pf = file.getPF();
    EXPECT_EQ(32, pf.bpp) << c.what;
    EXPECT_EQ(c.depth, pf.depth) << c.what;
    EXPECT_EQ(c.depth == 32 ? 255 : 0, pf.alphaMax) << c.what;
    EXPECT_TRUE(pf.isNativeEndian()) << c.what;
    EXPECT_EQ(rfb::Point(2, 1), file.getSize()) << c.what;
    EXPECT_EQ(c.pixels, decode(file)) << c.what;
  }
}

TEST(PngFile, PremultipliesWhenAsked) {
  PngLayout s;
  s.width = 1;
  s.height = 1;
  // Alpha 128 scales each colour by 128/255, so 200, 100, 50 is expected as 100, 50, 25.
  s.rows = {{200, 100, 50, 128}};
  std::vector<uint8_t> png = zortest::encodePng(s);
  PngFile file(static_cast<int>(png.size()), png.data(), true, "p");
  EXPECT_EQ(std::vector<uint32_t>{pixel(Rgba{100, 50, 25, 128}, true)}, decode(file));
}

TEST(PngFile, BadDataNamesTheImage) {
  std::vector<uint8_t> png = zortest::encodePng(palette(8, true));
  // Cut inside the image data: the header still reads.
  std::vector<uint8_t> cut(png.begin(), png.end() - 20);
  // The closing chunk of a PNG takes 12 bytes, so cutting 20 also removes 8 from the chunk before
  // it. The constructor still succeeds, and the failure has to come from load.
  PngFile truncated(static_cast<int>(cut.size()), cut.data(), false, "cut.png");
  rfb::ManagedPixelBuffer pb(truncated.getPF(), truncated.getSize());
  try {
    truncated.load(&pb, rfb::Point(0, 0));
    FAIL() << "loaded a truncated PNG";
  } catch (PngException& e) {
    EXPECT_STREQ("Bad PNG data: cut.png", e.str());
    EXPECT_STREQ("", e.typeName());
  }

  const char text[] = "this is not a PNG file at all";
  // The cast gives both list entries the same type, without which the loop would not compile. A
  // null name must appear as "<unknown>".
  for (const char* name : {"text.png", static_cast<const char*>(nullptr)}) {
    try {
      PngFile bad(sizeof(text), text, false, name);
      FAIL() << "accepted text";
    } catch (PngException& e) {
      std::string message = e.str(), suffix = std::string(": ") + (name ? name : "<unknown>");
      // The message must be longer than the suffix, so some reason has to stand before the name.
      // This also keeps the subtraction below from wrapping round.
      ASSERT_GT(message.size(), suffix.size());
      EXPECT_EQ(suffix, message.substr(message.size() - suffix.size()));
    }
  }
}
