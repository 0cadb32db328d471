/*
 * Checks cursors whose shape comes from a one-bit mask or from an alpha channel. Two builders make
 * small cursors with known pixels, and the tests then trim, convert, compare, clone, draw or
 * outline them and read back pixels and mask bits. In both kinds the image rectangle is placed so
 * that the hotspot is at (0, 0), which makes the top-left corner the negated hotspot. Expected
 * values therefore switch between image coordinates, counted from the top-left, and buffer
 * coordinates, counted from the hotspot.
 */
#include "lib2/rfb/Cursor.h"

#include "lib2/rfb/CursorWithAlpha.h"
#include "lib2/rfb/CursorWithMask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using rfb::CursorWithAlpha;
using rfb::CursorWithMask;
using rfb::ManagedPixelBuffer;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;
using rfb::Rgb;

namespace {

  // A masked 32-bit cursor with rect r; visible pixels listed in image
  // coordinates (from the top-left), each with value 0xFF0000 + index.
  std::unique_ptr<CursorWithMask> masked(const Rect& r, std::vector<Point> visible) {
    std::unique_ptr<CursorWithMask> c(new CursorWithMask);
    // The format and then the size come first, because the fill and the mask clearing below work
    // on storage laid out for them.
    c->image.setPF(PixelFormat::rgb888());
    c->setSize(r);
    c->image.fillRect(r, 0x123456);
    memset(c->getMask(), 0, c->maskBytes());
    for (size_t i = 0; i < visible.size(); i++) {
      Point p = visible[i];
      // Mask rows are padded to whole bytes and the leftmost pixel is the high bit. In a
      // 32-pixel-wide cursor, (10, 10) is byte 10 * 4 + 1 = 41, bit 0x80 >> 2 = 0x20.
      c->getMask()[p.y * c->maskBytesPerRow() + p.x / 8] |= 0x80 >> (p.x % 8);
      // Adding the top-left turns image coordinates into buffer coordinates. The index in the low
      // bits gives every listed pixel its own colour, so a misplaced pixel shows up.
      c->image.setPixelAt(Point(r.tl.x + p.x, r.tl.y + p.y), 0xFF0000 + static_cast<uint32_t>(i));
    }
    return c;
  }

  std::unique_ptr<CursorWithAlpha> alphaCursor(const Rect& r, uint32_t fill) {
    std::unique_ptr<CursorWithAlpha> c(new CursorWithAlpha(PixelFormat::argb8888(), r));
    c->image.fillRect(r, fill);
    return c;
  }

}

// Trimming shrinks the image to the box around the visible pixels, stretched to reach the hotspot.
// In the second case the pixel lies at (-10, -10) and the box runs from there to (0, 0). Without
// visible pixels the result is empty, and when pixels touch all four edges nothing is cut.
TEST(Cursor, TrimKeepsVisiblePixelsAndTheHotspot) {
  struct Case {
    Rect rect;
    std::vector<Point> visible;
    Rect expected;
  } cases[] = {
    {Rect(0, 0, 32, 32), {Point(10, 10)}, Rect(0, 0, 11, 11)},
    {Rect(-20, -20, 12, 12), {Point(10, 10)}, Rect(-10, -10, 0, 0)},
    {Rect(-40, 3, -8, 35), {Point(0, 0)}, Rect(-31, 0, 0, 1)},  // hotspot (40, -3) clamps to (31, 0)
    {Rect(-5, -5, 5, 5), {}, Rect(0, 0, 0, 0)},
    {Rect(-2, -2, 3, 3), {Point(0, 2), Point(4, 0), Point(2, 4)}, Rect(-2, -2, 3, 3)},
  };
  for (Case& c : cases) {
    std::unique_ptr<CursorWithMask> cursor = masked(c.rect, c.visible);
    // Kept to show that a trim which changes nothing leaves the pixels in the same memory.
    const uint8_t* before = cursor->image.getPixelsR(cursor->image.getRect(), nullptr);
    cursor->trim();
    EXPECT_EQ(c.expected, cursor->image.getRect());
    if (c.expected == c.rect) {
      EXPECT_EQ(before, cursor->image.getPixelsR(cursor->image.getRect(), nullptr)) << "unchanged";
      continue;
    }
    // The visible pixels keep their values and mask bits at the same place.
    for (size_t i = 0; i < c.visible.size(); i++) {
      Point p(c.rect.tl.x + c.visible[i].x, c.rect.tl.y + c.visible[i].y);
      // Clamping the hotspot shifts the whole image, here by (9, -3), so the pixel once at (-40,
      // 3) is now at (-31, 0).
      if (c.expected.tl.x == -31) p = Point(-31, 0);  // moved with the clamped hotspot
      EXPECT_EQ(0xFF0000u + i, cursor->image.getPixel(p));
      // Mask positions count from the trimmed top-left, so they are worked out again from the new
      // rectangle.
      int x = p.x - c.expected.tl.x, y = p.y - c.expected.tl.y;
      EXPECT_TRUE(cursor->getMask()[y * cursor->maskBytesPerRow() + x / 8] & (0x80 >> (x % 8)));
    }
  }

  std::unique_ptr<CursorWithAlpha> clear = alphaCursor(Rect(-3, -3, 3, 3), 0);
  clear->trim();
  EXPECT_EQ(Rect(0, 0, 0, 0), clear->image.getRect());
  std::unique_ptr<CursorWithAlpha> dot = alphaCursor(Rect(-3, -3, 3, 3), 0);
  // Alpha 1 is enough to keep a pixel when trimming, although conversion to a mask needs more than
  // 128. The box covers the hotspot and (1, 2), hence 2 x 3.
  dot->image.setPixelAt(Point(1, 2), 0x01000000);
  dot->trim();
  EXPECT_EQ(Rect(0, 0, 2, 3), dot->image.getRect());
  EXPECT_EQ(0x01000000u, dot->image.getPixel(Point(1, 2)));
}

// The bitmap exists when the visible pixels use at most two colours; three give null. The caller
// owns the returned array. A clear bit stands for the first colour met and a set bit for the
// second.
TEST(Cursor, TwoColourBitmap) {
  Rgb c0, c1;
  std::unique_ptr<CursorWithMask> three = masked(Rect(0, 0, 3, 1), {Point(0, 0), Point(1, 0), Point(2, 0)});
  EXPECT_EQ(nullptr, three->getTwoColourBitmap(&c0, &c1));

  std::unique_ptr<CursorWithMask> one = masked(Rect(0, 0, 9, 2), {Point(8, 1)});
  std::unique_ptr<uint8_t[]> bits(one->getTwoColourBitmap(&c0, &c1));
  ASSERT_TRUE(bits);
  // Nine pixels need two bytes a row, so two rows make four bytes. With a single colour all bits
  // stay clear and the second colour is reported as black.
  EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(bits.get(), bits.get() + 4));
  EXPECT_EQ(Rgb(255, 0, 0), c0);
  EXPECT_EQ(Rgb(0, 0, 0), c1);

  std::unique_ptr<CursorWithMask> two = masked(Rect(0, 0, 9, 1), {Point(0, 0), Point(8, 0)});
  // It has the same value as the second visible colour, so counting it would set bit 0x10 in the
  // first byte.
  two->image.setPixelAt(Point(3, 0), 0xFF0001);  // invisible: ignored
  bits.reset(two->getTwoColourBitmap(&c0, &c1));
  ASSERT_TRUE(bits);
  EXPECT_EQ(0x00, bits[0]);
  EXPECT_EQ(0x80, bits[1]);
  EXPECT_EQ(Rgb(255, 0, 1), c1);

  std::unique_ptr<CursorWithAlpha> alpha = alphaCursor(Rect(0, 0, 1, 1), 0xFF000000);
  // One opaque pixel has a single colour, yet an alpha cursor still gives no bitmap.
  EXPECT_EQ(nullptr, alpha->getTwoColourBitmap(&c0, &c1));
}

TEST(Cursor, ConversionsBetweenKinds) {
  std::unique_ptr<CursorWithAlpha> alpha = alphaCursor(Rect(-1, 0, 3, 1), 0);
  alpha->image.setPixelAt(Point(-1, 0), 0x80402000);  // alpha 128: invisible
  alpha->image.setPixelAt(Point(0, 0), 0x81408100);   // alpha 129: visible
  alpha->image.setPixelAt(Point(1, 0), 0x00FFFFFF);   // alpha 0: black
  CursorWithMask mask;
  mask.image.setPF(PixelFormat::rgb888());
  alpha->copyToMask(&mask);
  EXPECT_EQ(Rect(-1, 0, 3, 1), mask.image.getRect());
  EXPECT_EQ(0x40, mask.getMask()[0]);
  // Colours are stored premultiplied, so conversion divides by alpha: 0x40 is 64, 64 * 255 / 129
  // rounds to 127 = 0x7F, and 129 becomes 255. Alpha 0 has nothing to divide by and gives black.
  EXPECT_EQ(0x7FFF00u, mask.image.getPixel(Point(0, 0)));
  EXPECT_EQ(0u, mask.image.getPixel(Point(1, 0)));

  // Back to alpha: visible pixels become opaque, the others transparent black.
  CursorWithAlpha back(PixelFormat::argb8888(), Rect(0, 0, 0, 0));
  mask.copyToAlpha(&back);
  EXPECT_EQ(Rect(-1, 0, 3, 1), back.image.getRect());
  EXPECT_EQ(0xFF7FFF00u, back.image.getPixel(Point(0, 0)));
  EXPECT_EQ(0u, back.image.getPixel(Point(-1, 0)));

  CursorWithAlpha copy(PixelFormat::rgba8888BigEndian(), Rect(0, 0, 0, 0));
  EXPECT_FALSE(copy.image.getPf().bigEndian) << "stored in native order";
  alpha->copyToAlpha(&copy);
  rfb::Rgba c;
  copy.image.getPf().pixelToRgba(copy.image.getPixel(Point(0, 0)), &c, nullptr);
  // Copying alpha to alpha keeps the premultiplied components as they are; only their place in the
  // pixel changes.
  EXPECT_EQ(rfb::Rgba(0x40, 0x81, 0x00, 0x81), c);
}

TEST(Cursor, EqualsAndClone) {
  std::unique_ptr<CursorWithMask> a = masked(Rect(-1, -1, 9, 3), {Point(0, 0), Point(9, 3)});
  std::unique_ptr<CursorWithMask> b = masked(Rect(-1, -1, 9, 3), {Point(0, 0), Point(9, 3)});
  b->image.setPixelAt(Point(2, 0), 0xABCDEF);  // under a clear mask bit
  EXPECT_TRUE(a->equals(b.get()));
  // Buffer (-1, -1) is image (0, 0), whose mask bit is set, so this difference counts.
  b->image.setPixelAt(Point(-1, -1), 0xABCDEF);
  EXPECT_FALSE(a->equals(b.get()));
  EXPECT_FALSE(a->equals(nullptr));

  std::unique_ptr<rfb::Cursor> clone(a->clone());
  EXPECT_TRUE(a->equals(clone.get()));
  EXPECT_TRUE(clone->equals(a.get()));

  std::unique_ptr<CursorWithAlpha> alpha = alphaCursor(Rect(-1, -1, 9, 3), 0x80808080);
  // Cursors of different kinds are unequal in both directions, even with the same rectangle.
  EXPECT_FALSE(a->equals(alpha.get()));
  EXPECT_FALSE(alpha->equals(a.get()));
  std::unique_ptr<rfb::Cursor> alphaClone(alpha->clone());
  EXPECT_TRUE(alpha->equals(alphaClone.get()));
  // Changing the source after cloning shows that the clone has its own pixels.
  alpha->image.setPixelAt(Point(8, 2), 0);
  EXPECT_FALSE(alpha->equals(alphaClone.get()));
}

TEST(Cursor, DrawingClipsToTheTarget) {
  ManagedPixelBuffer target(PixelFormat::rgb565(), Point(4, 4));
  target.fillRect(target.getRect(), 0x1111);
  // A 3 x 3 cursor, all visible, hotspot in the middle, drawn at the corner.
  std::unique_ptr<CursorWithMask> c = masked(
    Rect(-1, -1, 2, 2),
    {Point(0, 0), Point(1, 0), Point(2, 0), Point(0, 1), Point(1, 1), Point(2, 1), Point(0, 2), Point(1, 2)});
  // One fill replaces the numbered colours with pure red, which is 0xF800 in 565. Image pixel (2,
  // 2) is not in the list above, so its mask bit is clear; with the hotspot at (1, 1) it falls on
  // target (1, 1).
  c->image.fillRect(c->image.getRect(), 0xFF0000);
  c->drawOnto(&target, Point(0, 0));  // converted to 565 on the way
  EXPECT_EQ(0xF800u, target.getPixel(Point(0, 0)));
  EXPECT_EQ(0xF800u, target.getPixel(Point(0, 1)));
  EXPECT_EQ(0x1111u, target.getPixel(Point(1, 1))) << "mask bit clear";
  EXPECT_EQ(0x1111u, target.getPixel(Point(2, 0)));
  EXPECT_EQ(0x1111u, target.getPixel(Point(2, 2)));

  ManagedPixelBuffer rgb(PixelFormat::rgb888(), Point(2, 2));
  rgb.fillRect(rgb.getRect(), 0x0000FF);
  // Alpha 0x80 with red 0x64 already premultiplied: red is added as it is and the blue below is
  // scaled by 127 / 255, giving 0x7F. Drawn at (1, 1), one of the four pixels lands inside the
  // target.
  std::unique_ptr<CursorWithAlpha> half = alphaCursor(Rect(0, 0, 2, 2), 0x80640000);
  half->drawOnto(&rgb, Point(1, 1));
  EXPECT_EQ(0x64007Fu, rgb.getPixel(Point(1, 1)));
  EXPECT_EQ(0x0000FFu, rgb.getPixel(Point(0, 1)));
}

// The outline takes the neighbours above, below, left and right, not the diagonal ones, so the
// mask becomes a plus sign. Three pixels use the top three bits of each row byte, and 0xE0 ignores
// the padding.
TEST(Cursor, Outline) {
  std::unique_ptr<CursorWithMask> c = masked(Rect(0, 0, 3, 3), {Point(1, 1)});
  c->outline(0x00FF00);
  EXPECT_EQ(0xFF0000u, c->image.getPixel(Point(1, 1)));
  EXPECT_EQ(0x00FF00u, c->image.getPixel(Point(0, 1)));
  const uint8_t* m = c->getMask();
  EXPECT_EQ(0x40, m[0] & 0xE0);
  EXPECT_EQ(0xE0, m[1] & 0xE0);
  EXPECT_EQ(0x40, m[2] & 0xE0);
}

TEST(Cursor, SharedShapes) {
  CursorWithMask& empty = rfb::emptyCursor();
  empty.getMask()[0] = 0xFF;
  empty.image.setPixelAt(Point(0, 0), 7);
  // Each call hands out the same object and resets it, so changes made through an earlier
  // reference are lost here.
  CursorWithMask& again = rfb::emptyCursor();
  EXPECT_EQ(&empty, &again);
  EXPECT_EQ(Rect(0, 0, 1, 1), again.image.getRect());
  EXPECT_EQ(0, again.getMask()[0]);
  EXPECT_EQ(0u, again.image.getPixel(Point(0, 0)));

  CursorWithMask& dot = rfb::dotCursor();
  EXPECT_EQ(Rect(-2, -2, 3, 3), dot.image.getRect());
  // Five set bits in each of five rows: the whole square is visible, with 7 on its edge and 0
  // inside.
  EXPECT_EQ(std::vector<uint8_t>(5, 0xF8), std::vector<uint8_t>(dot.getMask(), dot.getMask() + 5));
  EXPECT_EQ(7u, dot.image.getPixel(Point(-2, 0)));
  EXPECT_EQ(7u, dot.image.getPixel(Point(2, 2)));
  EXPECT_EQ(0u, dot.image.getPixel(Point(1, -1)));
  EXPECT_TRUE(dot.image.getPf().equal(PixelFormat::rgb111()));
}
