/*
 * Checks a buffer that presents another buffer's pixels in a chosen format. Each test sets the
 * output format and the underlying source, then reads either through getPixelsR or by copying a
 * whole row with getImage. When no conversion is needed the source memory itself is returned;
 * otherwise pixels are translated, with a colour cube or map where one side is colour-mapped.
 */
#include "lib2/rfb/TransPixelBuffer.h"

#include "lib2/rfb/ColourCube.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;

namespace {

  // A one-row buffer holding the given pixel values.
  struct Source {
    // The number of values sets the width of the row. A colour map is needed only when the values
    // are indices into one.
    Source(const PixelFormat& pf, std::vector<uint32_t> values, rfb::ColourMap* cm = nullptr)
      : pb(pf, Point(static_cast<int>(values.size()), 1), cm) {
      for (size_t i = 0; i < values.size(); i++) pb.setPixelAt(Point(static_cast<int>(i), 0), values[i]);
    }
    rfb::ManagedPixelBuffer pb;
  };

  // The translated pixel values of the whole row.
  std::vector<uint32_t> translate(rfb::TransPixelBuffer& t, int width) {
    rfb::ManagedPixelBuffer out(t.getPf(), Point(width, 1));
    int stride;
    // The stride goes unused afterwards, since with a single row there is no step to a next one.
    t.getImage(out.getPixelsRW(out.getRect(), &stride), Rect(0, 0, width, 1));
    std::vector<uint32_t> values;
    for (int x = 0; x < width; x++) values.push_back(out.getPixel(Point(x, 0)));
    return values;
  }

  const PixelFormat rgb888Packed(24, 24, false, true, 255, 255, 255, 16, 8, 0);

}

TEST(TransPixelBuffer, EqualFormatsPassStraightThrough) {
  Source s(PixelFormat::rgb888(), {0x123456, 0xabcdef});
  rfb::TransPixelBuffer t;
  t.setPF(PixelFormat::rgb888());
  t.setUnderlying(&s.pb);
  int stride, srcStride;
  // Equal addresses prove that nothing was copied, and starting at x = 1 shows that the offset
  // into the row is respected.
  EXPECT_EQ(t.getPixelsR(Rect(1, 0, 2, 1), &stride), s.pb.getPixelsR(Rect(1, 0, 2, 1), &srcStride));
  EXPECT_EQ(stride, srcStride);
  EXPECT_EQ(translate(t, 2), (std::vector<uint32_t>{0x123456, 0xabcdef}));
}

TEST(TransPixelBuffer, TrueColourConversions) {
  struct Case {
    const char* what;
    // Widening rgb565 rounds to nearest: 0x0400 is green 32 of 63, and 32 x 255 / 63 = 129.5 gives
    // 130, or 0x82.
    PixelFormat in, out;
    std::vector<uint32_t> input, want;
  } cases[] = {
    // Single table; output maxima 255 keep the colour as rescaled.
    {"rgb565 to rgb888", PixelFormat::rgb565(), PixelFormat::rgb888(),
     {0xf800, 0x0400, 0x001f}, {0xff0000, 0x008200, 0x0000ff}},
    // Per-channel tables rescale in one step: (128 x 31 + 127) / 255 = 16.
    {"rgb888 to rgb565", PixelFormat::rgb888(), PixelFormat::rgb565(),
     {0xff0000, 0x800000, 0x00ff00}, {0xf800, 0x8000, 0x07e0}},
    {"rgb888 to packed 24 bits", PixelFormat::rgb888(), rgb888Packed,
     {0x0a141e}, {0x0a141e}},
  };
  for (const Case& c : cases) {
    Source s(c.in, c.input);
    rfb::TransPixelBuffer t;
    t.setPF(c.out);
    t.setUnderlying(&s.pb);
    EXPECT_EQ(translate(t, static_cast<int>(c.input.size())), c.want) << c.what;
  }
}

TEST(TransPixelBuffer, ColourMappedOutputThroughACube) {
  Source s(PixelFormat::rgb888(), {0xff8000, 0x000000, 0xffffff});
  rfb::TransPixelBuffer t;
  t.setPF(PixelFormat::pal8());
  t.setUnderlying(&s.pb);
  // 36 R + 6 G + B with R = (5 x red + 127) / 255.
  EXPECT_EQ(translate(t, 3), (std::vector<uint32_t>{36 * 5 + 6 * 3, 0, 215}));

  // A cube that holds display pixel values is no longer orthogonal.
  rfb::ColourCube display(6, 6, 6);
  for (size_t i = 0; i < display.table.size(); i++) display.table[i] = 255 - static_cast<uint32_t>(i);
  // The table is now reversed, so an entry's position no longer equals its pixel value. Clearing
  // the flag makes the translation look values up, and index 198 comes out as 57.
  display.orthogonal = false;
  t.setColourMap(&display);
  EXPECT_EQ(translate(t, 3), (std::vector<uint32_t>{255 - 198, 255, 40}));
}

TEST(TransPixelBuffer, ColourMappedInput) {
  rfb::ManagedColourMap map(256);
  map.set(5, rfb::Rgb(10, 20, 30));
  Source s(PixelFormat::pal8(), {5}, &map);
  rfb::TransPixelBuffer t;
  t.setPF(PixelFormat::pal8());
  t.setUnderlying(&s.pb);
  int stride, srcStride;
  // Between two pal8 formats the index passes through unchanged, without a look at the map.
  EXPECT_EQ(t.getPixelsR(Rect(0, 0, 1, 1), &stride), s.pb.getPixelsR(Rect(0, 0, 1, 1), &srcStride));

  t.setPF(rgb888Packed);
  // Changing the format afterwards takes effect on the next read: index 5 is now looked up as (10,
  // 20, 30).
  EXPECT_EQ(translate(t, 1), std::vector<uint32_t>{0x0a141e});
}

TEST(TransPixelBuffer, TablesAreRebuiltOnlyOnAChange) {
  Source a(PixelFormat::rgb888(), {0});
  Source b(PixelFormat::rgb888(), {0, 0});
  rfb::TransPixelBuffer t;
  t.setPF(PixelFormat::pal8());
  t.setUnderlying(&a.pb);
  // The address of the cube serves as the witness: it has to survive setting the same format again
  // and switching to a source of equal format, although the width follows the new source.
  rfb::ColourMap* cube = t.getColourMap();
  t.setPF(PixelFormat::pal8());
  EXPECT_EQ(t.getColourMap(), cube);
  t.setUnderlying(&b.pb);
  EXPECT_EQ(t.getColourMap(), cube);
  EXPECT_EQ(t.width(), 2);
}

TEST(TransPixelBuffer, TranslatedPixelsHaveTheRectangleAsStride) {
  std::vector<uint32_t> values(10, 0x00ff00);
  Source s(PixelFormat::rgb888(), values);
  rfb::TransPixelBuffer t;
  t.setPF(PixelFormat::rgb565());
  t.setUnderlying(&s.pb);
  int stride = 0;
  const uint8_t* p = t.getPixelsR(Rect(2, 0, 5, 1), &stride);
  // The stride counts pixels and equals the rectangle's width of 3, not the 10 of the source row.
  EXPECT_EQ(stride, 3);
  uint16_t v;
  // Two 16-bit pixels precede the one read, hence the 4 bytes. Copying avoids reading a uint16_t
  // through a byte pointer, which raises alignment and aliasing issues.
  memcpy(&v, p + 4, 2);
  EXPECT_EQ(v, 0x07e0);
}
