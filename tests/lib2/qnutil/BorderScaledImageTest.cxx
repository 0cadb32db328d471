#include "lib2/qnutil/BorderScaledImage.h"

#include "lib2/rfb/ManagedPixelBuffer.h"

#include <gtest/gtest.h>

using qnutil::BorderScaledImage;
using rfb::ManagedPixelBuffer;
using rfb::Point;
using rfb::Rect;

namespace {

  // A 30x30 image of nine 10x10 blocks, each its own colour 0x00RRCC00
  // with RR the block row and CC the block column plus one.
  uint32_t blockColour(int row, int column) { return (row + 1) << 16 | (column + 1) << 8; }

  class BorderScaledImageTest : public testing::Test {
  protected:
    BorderScaledImageTest() : image(rfb::PixelFormat::rgb888(), Point(30, 30)) {
      for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) image.setPixelAt(Point(x, y), blockColour(y / 10, x / 10));
      border.setImage(&image);
      border.setBorders(10, 10, 10, 10);
    }

    // dst after drawing into r of a black buffer of size.
    const ManagedPixelBuffer& drawn(Point size, Rect r) {
      dst.setPF(rfb::PixelFormat::rgb888());
      dst.setSize(size);
      dst.fillRect(dst.getRect(), 0);
      border.draw(&dst, r, rfb::pixelOpCopy);
      return dst;
    }

    ManagedPixelBuffer image;
    BorderScaledImage border;
    ManagedPixelBuffer dst;
  };

}

TEST_F(BorderScaledImageTest, CornersStayEdgesAndCentreStretch) {
  const ManagedPixelBuffer& out = drawn(Point(100, 50), Rect(0, 0, 100, 50));
  // Block row and column each destination band shows.
  struct Band {
    int from, to, block;
  } columns[] = {{0, 10, 0}, {10, 90, 1}, {90, 100, 2}}, rows[] = {{0, 10, 0}, {10, 40, 1}, {40, 50, 2}};
  for (const Band& row : rows)
    for (const Band& column : columns)
      for (int y = row.from; y < row.to; y++)
        for (int x = column.from; x < column.to; x++)
          ASSERT_EQ(blockColour(row.block, column.block), out.getPixel(Point(x, y)))
            << "at " << x << "," << y;
}

TEST_F(BorderScaledImageTest, ZeroBordersSkipTheirCornersAndEdges) {
  border.setBorders(10, 0, 0, 10);
  const ManagedPixelBuffer& out = drawn(Point(60, 40), Rect(0, 0, 60, 40));
  EXPECT_EQ(blockColour(0, 0), out.getPixel(Point(0, 0)));
  // The top edge and left edge stretch their strips, which now run on to
  // the image's far side; the centre takes everything else.
  EXPECT_EQ(blockColour(0, 1), out.getPixel(Point(10, 0)));
  EXPECT_EQ(blockColour(0, 2), out.getPixel(Point(59, 0)));
  EXPECT_EQ(blockColour(2, 0), out.getPixel(Point(0, 39)));
  EXPECT_EQ(blockColour(2, 2), out.getPixel(Point(59, 39)));
}

TEST_F(BorderScaledImageTest, SizesAndInnerArea) {
  EXPECT_EQ(Point(30, 30), border.minimumSize(Point(0, 0)));
  EXPECT_EQ(Point(40, 31), border.minimumSize(Point(20, 11)));
  EXPECT_EQ(Rect(15, 25, 85, 35), border.innerRect(Rect(5, 15, 95, 45)));
  BorderScaledImage none;
  EXPECT_EQ(Point(7, 8), none.minimumSize(Point(7, 8)));
}

TEST_F(BorderScaledImageTest, ARectangleSmallerThanItsBordersDrawsOnlyWhatFits) {
  // 15 wide for borders of 10 + 10: the edges and the centre have no room.
  const ManagedPixelBuffer& out = drawn(Point(40, 40), Rect(5, 5, 20, 40));
  EXPECT_EQ(blockColour(0, 0), out.getPixel(Point(5, 5)));
  EXPECT_EQ(blockColour(0, 2), out.getPixel(Point(19, 5)));
  EXPECT_EQ(0u, out.getPixel(Point(21, 5)));
  // The left and right edges still stretch down between the corners.
  EXPECT_EQ(blockColour(1, 0), out.getPixel(Point(5, 20)));
}

TEST_F(BorderScaledImageTest, AnEmptyImageDrawsNothing) {
  ManagedPixelBuffer empty;
  border.setImage(&empty);
  const ManagedPixelBuffer& out = drawn(Point(10, 10), Rect(0, 0, 10, 10));
  EXPECT_EQ(0u, out.getPixel(Point(0, 0)));
}

TEST_F(BorderScaledImageTest, BadBordersStopTheProgram) {
  EXPECT_DEATH(border.setBorders(0, -1, 0, 0), "Negative image border sizes");
  border.setBorders(15, 0, 15, 0);
  EXPECT_DEATH(drawn(Point(50, 50), Rect(0, 0, 50, 50)), "Intersecting image borders");
}
