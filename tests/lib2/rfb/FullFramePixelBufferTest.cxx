/*
 * Checks drawing straight into pixel memory: fills, lines, rounded rectangles, gradients,
 * overlapping copies, bitmaps, masks and row mirroring. Most tests start from a zeroed buffer,
 * draw once or twice and compare the result as a character picture, a set of coordinates or single
 * pixels. Rectangles exclude their right and bottom edges, and drawing that reaches outside the
 * buffer is clipped without shifting what remains. Source images, masks and bitmaps have their own
 * row layout, so clipping must also skip the matching source data.
 */
#include "lib2/rfb/FullFramePixelBuffer.h"

#include "lib2/rfb/ColourCube.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using rfb::ManagedPixelBuffer;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;
using rfb::Rgb;

namespace {

  // Three-byte pixels match no integer type, so this format joins the usual 8, 16 and 32 bits in
  // the fill test.
  const PixelFormat rgb24(24, 24, false, true, 255, 255, 255, 16, 8, 0);

  // The buffer as rows of characters: '.' for 0, '#' for anything else.
  std::vector<std::string> picture(ManagedPixelBuffer& pb) {
    // Walks from the rectangle's own corner, so buffers whose origin is not (0, 0) work too.
    std::vector<std::string> rows;
    Rect r = pb.getRect();
    for (int y = r.tl.y; y < r.br.y; y++) {
      std::string row;
      for (int x = r.tl.x; x < r.br.x; x++) row += pb.getPixel(Point(x, y)) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  // A set compares positions without regard to drawing order, and a failure prints the
  // coordinates.
  std::set<std::pair<int, int>> setPixels(ManagedPixelBuffer& pb) {
    std::set<std::pair<int, int>> s;
    Rect r = pb.getRect();
    for (int y = r.tl.y; y < r.br.y; y++)
      for (int x = r.tl.x; x < r.br.x; x++)
        if (pb.getPixel(Point(x, y))) s.insert({x, y});
    return s;
  }

  // The caller owns the result. The explicit fill keeps the tests independent of what a new buffer
  // contains.
  ManagedPixelBuffer* blank(const PixelFormat& pf, int w, int h) {
    ManagedPixelBuffer* pb = new ManagedPixelBuffer(pf, Point(w, h));
    pb->fillRect(pb->getRect(), 0);
    return pb;
  }

}

TEST(FullFramePixelBuffer, FillsClipInEveryPixelSize) {
  for (const PixelFormat& pf : {PixelFormat::rgb222(), PixelFormat::rgb565(), rgb24, PixelFormat::rgb888()}) {
    std::unique_ptr<ManagedPixelBuffer> pb(blank(pf, 4, 3));
    // The value has to fit the pixel size, or reading it back could not match.
    uint32_t value = pf.bpp == 8 ? 0x2A : pf.bpp == 16 ? 0xBEEF : 0xC0FFEE;
    // Clipped to the 4 x 3 buffer this leaves columns 2 and 3 of rows 0 and 1. The border drawn
    // next touches neither inner pixel of row 1, so (1, 1) stays 0 and (2, 1) stays filled.
    pb->fillRect(Rect(2, -5, 10, 2), value);
    EXPECT_EQ((std::vector<std::string>{"..##", "..##", "...."}), picture(*pb)) << int(pf.bpp);
    EXPECT_EQ(value, pb->getPixel(Point(3, 1)));
    pb->drawRect(Rect(0, 0, 4, 3), 1, 1);
    EXPECT_EQ((std::vector<std::string>{"####", "#.##", "####"}), picture(*pb)) << int(pf.bpp);
  }
  // A size no loop handles draws nothing.
  uint8_t mem[8] = {};
  // Twelve bits is no whole number of bytes. The buffer borrows the zeroed array, so a stray write
  // would show there.
  rfb::FullFramePixelBuffer odd(PixelFormat(12, 12, false, true, 15, 15, 15, 8, 4, 0),
                                Rect(0, 0, 2, 2), nullptr, mem);
  odd.fillRect(odd.getRect(), 0xFFF);
  odd.xorRect(odd.getRect(), 0xFFF);
  EXPECT_EQ(std::string(8, '\0'), std::string(reinterpret_cast<char*>(mem), 8));
}

// A line includes its start but not its end, so equal points draw nothing and the direction
// decides which end is left out. From (0, 0) to (3, 1) the height at x = 1 is 1/3, rounded to 0,
// and at x = 2 it is 2/3, rounded to 1.
TEST(FullFramePixelBuffer, Lines) {
  struct Case {
    Point p1, p2;
    std::set<std::pair<int, int>> expected;
  } cases[] = {
    {Point(0, 0), Point(3, 0), {{0, 0}, {1, 0}, {2, 0}}},
    {Point(0, 0), Point(3, 1), {{0, 0}, {1, 0}, {2, 1}}},
    {Point(2, 2), Point(2, 2), {}},
    {Point(3, 3), Point(3, 0), {{3, 3}, {3, 2}, {3, 1}}},
    {Point(-2, 0), Point(2, 0), {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ManagedPixelBuffer> pb(blank(PixelFormat::rgb888(), 6, 6));
    pb->drawLine(c.p1, c.p2, 1);
    EXPECT_EQ(c.expected, setPixels(*pb)) << c.p1.x << "," << c.p1.y;
  }
}

TEST(FullFramePixelBuffer, RoundedRects) {
  std::unique_ptr<ManagedPixelBuffer> pb(blank(PixelFormat::rgb888(), 10, 6));
  // The radius is limited to half the shorter side: 5 is asked for, but 6 / 2 = 3 is used.
  pb->drawRoundedRect(Rect(0, 0, 10, 6), 5, 1);
  EXPECT_EQ((std::vector<std::string>{
              "..######..",
              ".#......#.",
              "#........#",
              "#........#",
              ".#......#.",
              "..######.."}),
            picture(*pb)) << "radius 3";

  std::unique_ptr<ManagedPixelBuffer> small(blank(PixelFormat::rgb888(), 4, 4));
  // A single-pixel rectangle with a radius leaves nothing to draw.
  small->drawRoundedRect(Rect(1, 1, 2, 2), 3, 1);
  EXPECT_TRUE(setPixels(*small).empty());
  small->drawRoundedRect(Rect(0, 0, 2, 2), 0, 1);
  EXPECT_EQ((std::vector<std::string>{"##..", "##..", "....", "...."}), picture(*small));

  std::unique_ptr<ManagedPixelBuffer> one(blank(PixelFormat::rgb888(), 4, 4));
  // Radius 1 drops just the four corner pixels, while radius 0 below gives the plain border.
  one->drawRoundedRect(Rect(0, 0, 4, 4), 1, 1);
  EXPECT_EQ((std::vector<std::string>{".##.", "#..#", "#..#", ".##."}), picture(*one));
  std::unique_ptr<ManagedPixelBuffer> square(blank(PixelFormat::rgb888(), 4, 4));
  square->drawRoundedRect(Rect(0, 0, 4, 4), 0, 1);
  EXPECT_EQ((std::vector<std::string>{"####", "#..#", "#..#", "####"}), picture(*square));
}

TEST(FullFramePixelBuffer, Gradients) {
  std::unique_ptr<ManagedPixelBuffer> pb(blank(PixelFormat::rgb888(), 2, 3));
  // Three rows put the middle one halfway, at 127.5 in each channel. Rising from black this comes
  // out as 0x80; falling from 255 below it comes out as 0x7F.
  pb->fillGradient(pb->getRect(), Rgb(0, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(0u, pb->getPixel(Point(1, 0)));
  EXPECT_EQ(0x808080u, pb->getPixel(Point(1, 1)));
  EXPECT_EQ(0xFFFFFFu, pb->getPixel(Point(1, 2)));
  pb->fillGradient(pb->getRect(), Rgb(255, 0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(0x7F0000u, pb->getPixel(Point(0, 1)));

  // Clipping keeps each row's colour; a one-row rect takes the top colour.
  pb->fillRect(pb->getRect(), 0);
  // The rectangle has rows -1 to 1, so buffer row 0 is its middle row and keeps the middle colour
  // instead of restarting at black.
  pb->fillGradient(Rect(0, -1, 2, 2), Rgb(0, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(0x808080u, pb->getPixel(Point(0, 0)));
  pb->fillGradient(Rect(0, 2, 2, 3), Rgb(1, 2, 3), Rgb(255, 255, 255));
  EXPECT_EQ(0x010203u, pb->getPixel(Point(0, 2)));

  std::unique_ptr<ManagedPixelBuffer> argb(blank(PixelFormat::argb8888(), 1, 2));
  argb->fillGradient(argb->getRect(), Rgb(255, 255, 255), Rgb(255, 255, 255));
  // The fill takes its pixels from opaque-less colours, so the alpha byte stays 0.
  EXPECT_EQ(0x00FFFFFFu, argb->getPixel(Point(0, 1)));

  std::unique_ptr<ManagedPixelBuffer> be(blank(PixelFormat::rgb565(), 1, 1));
  PixelFormat bigEndian565 = PixelFormat::rgb565();
  bigEndian565.bigEndian = true;
  be->setPF(bigEndian565);
  be->fillGradient(be->getRect(), Rgb(255, 0, 0), Rgb(255, 0, 0));
  // Pixel values are stored as they lie in memory, so red, 0xF800, reads back with its two bytes
  // swapped.
  EXPECT_EQ(0x00F8u, be->getPixel(Point(0, 0)));

  rfb::ColourCube cube(6, 6, 6);
  ManagedPixelBuffer pal(PixelFormat::pal8(), Point(1, 1), &cube);
  pal.fillGradient(pal.getRect(), Rgb(255, 255, 255), Rgb(0, 0, 0));
  // White is the last of the cube's 6 * 6 * 6 = 216 entries: 5 * 36 + 5 * 6 + 5 = 215.
  EXPECT_EQ(215u, pal.getPixel(Point(0, 0)));
}

TEST(FullFramePixelBuffer, CopyRectWithOverlap) {
  // Source and target overlap for each of these moves. Going down by one row, a copy from the top
  // would overwrite row 1 before reading it and smear row 0 over the buffer, so the copying order
  // has to follow the direction.
  for (Point delta : {Point(0, 1), Point(0, -1), Point(1, 0), Point(-1, 1)}) {
    std::unique_ptr<ManagedPixelBuffer> pb(blank(PixelFormat::rgb888(), 5, 5));
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 5; x++) pb->setPixelAt(Point(x, y), 1 + y * 5 + x);
    std::unique_ptr<ManagedPixelBuffer> before(blank(PixelFormat::rgb888(), 5, 5));
    before->imageRect(before->getRect(), pb->getPixelsR(pb->getRect(), nullptr));
    pb->copyRect(Rect(-10, -10, 10, 10), delta);
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 5; x++) {
        // The delta points from source to target. For (-1, 1), target (0, 1) takes the pixel from
        // (1, 0), which held 2. Pixels whose source lies outside the buffer keep their old value.
        Point from(x - delta.x, y - delta.y);
        bool moved = from.x >= 0 && from.x < 5 && from.y >= 0 && from.y < 5;
        uint32_t expected = moved ? before->getPixel(from) : before->getPixel(Point(x, y));
        ASSERT_EQ(expected, pb->getPixel(Point(x, y))) << delta.x << "," << delta.y << " at " << x << "," << y;
      }
  }
}

TEST(FullFramePixelBuffer, BitmapsMasksXorAndImages) {
  std::unique_ptr<ManagedPixelBuffer> pb(blank(PixelFormat::rgb565(), 4, 2));
  const uint8_t bitmap[] = {0x10, 0x00, 0x08, 0x00};  // bit offset 3: pixel 0 is 0x10
  // Rows are two bytes apart and start at bit 3. In the second row 0x08 is bit 4, hence pixel 1.
  pb->fillBitmap(Rect(0, 0, 4, 2), 1, bitmap, 2, 3);
  EXPECT_EQ((std::vector<std::string>{"#...", ".#.."}), picture(*pb));

  // Image partly left of the buffer: each source row skips its clipped columns.
  const uint16_t image[] = {1, 2, 3, 4, 5, 6};
  pb->fillRect(pb->getRect(), 0);
  // The image is three pixels wide, so its rows are {1, 2, 3} and {4, 5, 6}. Column -1 is cut off,
  // and the rows begin at 2 and 5.
  pb->imageRect(Rect(-1, 0, 2, 2), image);
  EXPECT_EQ(2u, pb->getPixel(Point(0, 0)));
  EXPECT_EQ(3u, pb->getPixel(Point(1, 0)));
  EXPECT_EQ(5u, pb->getPixel(Point(0, 1)));
  EXPECT_EQ(0u, pb->getPixel(Point(2, 0)));

  // Masked copy writes only where the mask bit is set.
  const uint8_t mask[] = {0xA0, 0x40};
  pb->fillRect(pb->getRect(), 9);
  // 0xA0 starts with bits 101, so the first row writes 1 and 3 at columns 1 and 3. 0x40 starts
  // with 010, so the second row writes 5 at column 2.
  pb->maskImageRect(Rect(1, 0, 4, 2), image, mask);
  EXPECT_EQ((std::vector<uint32_t>{9, 1, 9, 3}),
            (std::vector<uint32_t>{pb->getPixel(Point(0, 0)), pb->getPixel(Point(1, 0)),
                                   pb->getPixel(Point(2, 0)), pb->getPixel(Point(3, 0))}));
  EXPECT_EQ(5u, pb->getPixel(Point(2, 1)));
  EXPECT_EQ(9u, pb->getPixel(Point(1, 1)));

  // The copy takes 4 * 2 pixels of two bytes, 16 bytes in all. Applying the same xor twice must
  // bring exactly these back.
  std::vector<uint8_t> saved(pb->getPixelsR(pb->getRect(), nullptr),
                             pb->getPixelsR(pb->getRect(), nullptr) + 16);
  pb->xorRect(Rect(1, 0, 3, 2), 0xF0F0);
  EXPECT_EQ(9u ^ 0xF0F0u, pb->getPixel(Point(1, 1)));
  pb->xorRect(Rect(1, 0, 3, 2), 0xF0F0);
  EXPECT_EQ(saved, std::vector<uint8_t>(pb->getPixelsR(pb->getRect(), nullptr),
                                        pb->getPixelsR(pb->getRect(), nullptr) + 16));
}

TEST(FullFramePixelBuffer, GetImageCopiesWithStrides) {
  std::unique_ptr<ManagedPixelBuffer> pb(blank(PixelFormat::rgb888(), 3, 3));
  pb->setPixelAt(Point(1, 1), 7);
  pb->setPixelAt(Point(2, 2), 8);
  uint32_t out[6] = {};
  // The stride counts pixels, not bytes. With rows 3 apart, buffer (2, 2) is row 1, column 1 of
  // the copy, at 1 * 3 + 1 = 4.
  pb->getImage(out, Rect(1, 1, 3, 3), 3);
  EXPECT_EQ(7u, out[0]);
  EXPECT_EQ(8u, out[4]);
}

TEST(FullFramePixelBuffer, MirrorRows) {
  // Three-byte pixels, numbered by their first byte.
  const uint8_t src[] = {1, 0, 0, 2, 0, 0, 3, 0, 0,
                         4, 0, 0, 5, 0, 0, 6, 0, 0};
  uint8_t dst[18] = {};
  rfb::mirrorRows(src, dst, 3, 2, 3, 0, 0, false);
  EXPECT_EQ((std::vector<int>{3, 2, 1, 6, 5, 4}),
            (std::vector<int>{dst[0], dst[3], dst[6], dst[9], dst[12], dst[15]}));

  // As a quarter turn: the source has 3 rows of 2 pixels.
  rfb::mirrorRows(src, dst, 3, 2, 3, 0, 0, true);
  EXPECT_EQ((std::vector<int>{5, 3, 1, 6, 4, 2}),
            (std::vector<int>{dst[0], dst[3], dst[6], dst[9], dst[12], dst[15]}));
}
