/*
 * Checks how a named colour becomes a raw pixel value for a given buffer: packed and byte-swapped
 * in 16-bit formats, plain in 24-bit ones, and as a palette index where the format is colour
 * mapped.
 */
#include "lib2/wvw/Colour.h"

#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <gtest/gtest.h>

namespace {

  rfb::PixelFormat rgb565(bool bigEndian) {
    return rfb::PixelFormat(16, 16, bigEndian, true, 31, 63, 31, 11, 5, 0);
  }

}

TEST(Colour, PixelsFollowTheBufferFormat) {
  rfb::ManagedPixelBuffer little(rgb565(false), rfb::Point(1, 1));
  rfb::ManagedPixelBuffer big(rgb565(true), rfb::Point(1, 1));
  // Red 24 in the top five bits and green 18 in the middle six give 0xc240, with blue zero. The
  // big-endian buffer expects the same bytes swapped, 0x40c2.
  uint32_t expected = 24u << 11 | 18u << 5;
  EXPECT_EQ(wvw::pixelFromColour(wvw::Colour::orange, &little), expected);
  EXPECT_EQ(wvw::pixelFromColour(wvw::Colour::orange, &big),
            ((expected & 0xff) << 8) | (expected >> 8));

  rfb::ManagedPixelBuffer full(rfb::PixelFormat::rgb888(), rfb::Point(1, 1));
  EXPECT_EQ(wvw::pixelFromColour(wvw::Colour::blue, &full), 0x3838c8u);
}

TEST(Colour, MappedFormatsTakeTheNearestEntry) {
  class Map : public rfb::ColourMap {
  public:
    void lookup(int index, rfb::Rgb* c) const override {
      // lookup() does no range check, so size() must match the number of entries here.
      static const rfb::Rgb entries[] = {{0, 0, 0}, {250, 250, 250}, {190, 60, 10}};
      *c = entries[index];
    }
    int size() const override { return 3; }
  } map;
  rfb::ManagedPixelBuffer mapped(rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0),
                                 rfb::Point(1, 1), &map);
  EXPECT_EQ(wvw::pixelFromColour(wvw::Colour::orange, &mapped), 2u);
  EXPECT_EQ(wvw::pixelFromColour(wvw::Colour::paleGrey, &mapped), 1u);
}
