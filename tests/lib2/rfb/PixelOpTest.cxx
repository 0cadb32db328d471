/*
 * Checks the per-colour operations first on plain colours and then through whole pixel buffers. A
 * buffer test fills a source and a target, applies an operation over a rectangle and reads pixels
 * back, which covers clipping, format conversion and colour maps. The broadest test compares the
 * buffer loops with the single-pixel conversions, which serve as the reference.
 */
#include "lib2/rfb/PixelOp.h"

#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using rfb::ManagedPixelBuffer;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;
using rfb::Rgba;

namespace {

  // An operation changes its second argument in place; taking both colours by value keeps the case
  // table unchanged and lets the result be returned.
  Rgba apply(rfb::PixelOp op, Rgba src, Rgba dst) {
    op(src, dst);
    return dst;
  }

  void invertOp(const Rgba& s, Rgba& d) { d = Rgba(255 - s.r, 255 - s.g, 255 - s.b, s.a); }

}

TEST(PixelOp, Operations) {
  // Over expects premultiplied sources: blue 255 under alpha 128 keeps 255 x 127 / 255 = 127, and
  // red 100 is added unscaled. Premultiply and its inverse round to nearest, so 1 x 128 / 255
  // gives 1 and 64 x 255 / 128 gives 128. Alpha 0 cannot be divided by and yields all zeros.
  struct Case {
    rfb::PixelOp op;
    Rgba src, dst, expected;
  } cases[] = {
    {rfb::pixelOpOver, Rgba(100, 0, 0, 128), Rgba(0, 0, 255, 255), Rgba(100, 0, 127, 255)},
    {rfb::pixelOpOver, Rgba(1, 2, 3, 255), Rgba(50, 60, 70, 80), Rgba(1, 2, 3, 255)},
    {rfb::pixelOpOver, Rgba(0, 0, 0, 0), Rgba(50, 60, 70, 80), Rgba(50, 60, 70, 80)},
    {rfb::pixelOpToGrey, Rgba(255, 0, 0, 9), Rgba(), Rgba(76, 76, 76, 9)},
    {rfb::pixelOpToGrey, Rgba(0, 255, 0, 9), Rgba(), Rgba(150, 150, 150, 9)},
    {rfb::pixelOpToGrey, Rgba(0, 0, 255, 9), Rgba(), Rgba(28, 28, 28, 9)},
    {rfb::pixelOpToGrey, Rgba(128, 128, 128, 9), Rgba(), Rgba(128, 128, 128, 9)},
    {rfb::pixelOpPremultiply, Rgba(255, 100, 1, 128), Rgba(), Rgba(128, 50, 1, 128)},
    {rfb::pixelOpUnpremultiply, Rgba(128, 64, 1, 128), Rgba(), Rgba(255, 128, 2, 128)},
    {rfb::pixelOpUnpremultiply, Rgba(128, 64, 1, 0), Rgba(9, 9, 9, 9), Rgba(0, 0, 0, 0)},
    {rfb::pixelOpCopy, Rgba(1, 2, 3, 4), Rgba(9, 9, 9, 9), Rgba(1, 2, 3, 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, apply(c.op, c.src, c.dst));
}

TEST(PixelOp, CompositingClipsAndConverts) {
  // A premultiplied half-transparent red over opaque blue.
  ManagedPixelBuffer src(PixelFormat::argb8888(), Rect(10, 10, 12, 12));
  src.fillRect(src.getRect(), 0x80640000);  // (100, 0, 0, 128)
  ManagedPixelBuffer dst(PixelFormat::rgb888(), Point(3, 3));
  dst.fillRect(dst.getRect(), 0x0000FF);
  // The destination rect reaches past the source and the target.
  src.applyPixelOp(Point(10, 10), &dst, Rect(2, 2, 10, 10), rfb::pixelOpOver);
  // Only (2, 2) lies both in the requested rectangle and in the 3 x 3 target. It mixes to (100, 0,
  // 127), while its neighbour at (1, 2) stays blue.
  EXPECT_EQ(0x64007Fu, dst.getPixel(Point(2, 2)));
  EXPECT_EQ(0x0000FFu, dst.getPixel(Point(1, 2)));

  // Over from a format without alpha is a copy.
  ManagedPixelBuffer opaque(PixelFormat::rgb565(), Point(1, 1));
  opaque.fillRect(opaque.getRect(), 0xF800);
  opaque.applyPixelOp(Point(0, 0), &dst, Rect(0, 0, 1, 1), rfb::pixelOpOver);
  EXPECT_EQ(0xFF0000u, dst.getPixel(Point(0, 0)));

  // Source point moves with the clipped corner.
  ManagedPixelBuffer ramp(PixelFormat::rgb888(), Point(4, 1));
  for (int x = 0; x < 4; x++) ramp.setPixelAt(Point(x, 0), x + 1);
  dst.fillRect(dst.getRect(), 0);
  // Clipping cuts two columns off the left, so reading has to start at source x = 2, whose value
  // is 3. Without that shift the target would begin with 1.
  ramp.applyPixelOp(Point(0, 0), &dst, Rect(-2, 0, 2, 1), rfb::pixelOpCopy);
  EXPECT_EQ(3u, dst.getPixel(Point(0, 0)));
  EXPECT_EQ(4u, dst.getPixel(Point(1, 0)));

  // Any other operation runs through its pointer.
  ramp.applyPixelOp(Point(0, 0), &dst, Rect(0, 1, 1, 2), invertOp);
  EXPECT_EQ(0xFFFFFEu, dst.getPixel(Point(0, 1)));
}

TEST(PixelOp, EverySizePairAndColourMaps) {
  rfb::ManagedColourMap map(4);
  // The map holds precisely the three colours used below, and pure primaries are also exact in
  // rgb565, so no conversion loses anything and results can be compared for equality.
  map.set(1, rfb::Rgb(255, 0, 0));
  map.set(2, rfb::Rgb(0, 255, 0));
  map.set(3, rfb::Rgb(0, 0, 255));
  PixelFormat rgb24(24, 24, false, true, 255, 255, 255, 16, 8, 0);
  const PixelFormat formats[] = {PixelFormat::pal8(), PixelFormat::rgb565(), rgb24,
                                 PixelFormat::argb8888()};
  for (const PixelFormat& from : formats) {
    for (const PixelFormat& to : formats) {
      ManagedPixelBuffer src(from, Point(3, 1), &map);
      ManagedPixelBuffer dst(to, Point(3, 1), &map);
      const Rgba colours[] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255)};
      for (int x = 0; x < 3; x++) src.setPixelAt(Point(x, 0), from.rgbaToPixel(colours[x], &map));
      // Clears the row first, so that a pixel the copy misses does not pass by chance on old
      // contents.
      dst.fillRect(dst.getRect(), 0);
      src.applyPixelOp(Point(0, 0), &dst, dst.getRect(), rfb::pixelOpCopy);
      for (int x = 0; x < 3; x++) {
        Rgba got;
        to.pixelToRgba(dst.getPixel(Point(x, 0)), &got, &map);
        EXPECT_EQ(colours[x], got) << int(from.bpp) << " -> " << int(to.bpp) << " pixel " << x;
      }
    }
  }
}

TEST(PixelOp, InPlaceGrey) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Point(2, 1));
  pb.setPixelAt(Point(0, 0), 0xFF0000);
  pb.setPixelAt(Point(1, 0), 0x0000FF);
  pb.applyPixelOpInPlace(Rect(1, 0, 2, 1), rfb::pixelOpToGrey);
  EXPECT_EQ(0xFF0000u, pb.getPixel(Point(0, 0)));
  // Pure blue becomes grey 28, which is 0x1C in each channel. The first pixel lies outside the
  // rectangle and keeps its red.
  EXPECT_EQ(0x1C1C1Cu, pb.getPixel(Point(1, 0)));
}

TEST(PixelOp, EveryFormatPairMatchesSinglePixelConversions) {
  // The per-pixel loops read through tables and shortcuts; they must agree
  // with the single-pixel conversions for every operation.
  rfb::ManagedColourMap map(16);
  for (int i = 0; i < 16; i++) map.set(i, rfb::Rgb(i * 17, 255 - i * 17, (i * 97) % 256));
  PixelFormat bigEndian565 = PixelFormat::rgb565();
  bigEndian565.bigEndian = true;
  const PixelFormat formats[] = {PixelFormat::argb8888(), PixelFormat::rgb888(), PixelFormat::bgr888(),
                                 PixelFormat::rgb565(), PixelFormat::rgb222(), bigEndian565,
                                 PixelFormat(24, 24, false, true, 255, 255, 255, 0, 8, 16),
                                 PixelFormat::pal8()};
  const rfb::PixelOp ops[] = {rfb::pixelOpCopy, rfb::pixelOpOver, rfb::pixelOpToGrey,
                              rfb::pixelOpPremultiply, rfb::pixelOpUnpremultiply};
  uint32_t seed = 7;
  // A fixed starting seed gives repeatable values. Unsigned arithmetic wraps by definition, and
  // the shift discards the low bits, which vary least in such a generator.
  auto next = [&seed]() { seed = seed * 1664525 + 1013904223; return seed >> 8; };
  for (const PixelFormat& from : formats)
    for (const PixelFormat& to : formats)
      for (rfb::PixelOp op : ops) {
        ManagedPixelBuffer src(from, Point(16, 1), &map), dst(to, Point(16, 1), &map);
        std::vector<uint32_t> before;
        for (int x = 0; x < 16; x++) {
          src.setPixelAt(Point(x, 0), next());
          // Where x is a multiple of 3 the pixel repeats its left neighbour, so pixel 3 equals
          // pixel 2 and short runs of equal targets occur. For x = 0 the added 1 keeps the
          // coordinate inside the buffer.
          dst.setPixelAt(Point(x, 0), x % 3 ? next() : dst.getPixel(Point(x - 1 + (x == 0), 0)));
          // The expected result depends on the old target value, which the operation is about to
          // overwrite. Reading it back also gives the value as stored, cut to the pixel size.
          before.push_back(dst.getPixel(Point(x, 0)));
        }
        src.applyPixelOp(Point(0, 0), &dst, dst.getRect(), op);
        for (int x = 0; x < 16; x++) {
          Rgba s, d;
          from.pixelToRgba(src.getPixel(Point(x, 0)), &s, &map);
          to.pixelToRgba(before[x], &d, &map);
          // A source without alpha is opaque throughout, so over is expected to act as a copy.
          rfb::PixelOp effective = op == rfb::pixelOpOver && from.alphaMax == 0 ? rfb::pixelOpCopy : op;
          effective(s, d);
          // A byte copy carries the pixel value over as it stands, even where decoding and
          // encoding it again would give another value, so the reference does not apply.
          if (effective == rfb::pixelOpCopy && from.equal(to)) continue;  // a byte copy
          // Channels above 255 (unpremultiplied) may spill past the pixel.
          uint32_t stored = to.bpp == 32 ? 0xFFFFFFFFu : (1u << to.bpp) - 1;
          // Masks the expected value to the bits the target can store, such as 0xFFFF for 16 bpp.
          // The mask treats 32 bpp apart because shifting a 32-bit one by 32 is undefined.
          ASSERT_EQ(to.rgbaToPixel(d, &map) & stored, dst.getPixel(Point(x, 0)))
            << int(from.bpp) << "/" << int(from.depth) << " -> " << int(to.bpp) << "/" << int(to.depth);
        }
      }
}
