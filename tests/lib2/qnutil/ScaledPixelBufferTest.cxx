/*
 * Checks the buffer that shows a source at another size. Without scaling it passes on the source's
 * own memory, and with scaling it serves pixels from elsewhere. Changes are announced to it in its
 * own coordinates and reach the source in the source's, which RecordingBuffer notes down for
 * comparison.
 */
#include "lib2/qnutil/ScaledPixelBuffer.h"

#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/Region.h"

#include <gtest/gtest.h>

#include <vector>

using qnutil::ScaledPixelBuffer;
using rfb::Point;
using rfb::Rect;

namespace {

  // A source that records the areas announced to it.
  class RecordingBuffer : public rfb::ManagedPixelBuffer {
  public:
    // The left half is red and the right half blue, so a scaled copy shows where the edge between
    // them lands.
    RecordingBuffer(Point size) : ManagedPixelBuffer(rfb::PixelFormat::rgb888(), size) {
      for (int y = 0; y < size.y; y++)
        for (int x = 0; x < size.x; x++) setPixelAt(Point(x, y), x < size.x / 2 ? 0xff0000 : 0x0000ff);
    }
    void pixelsChanged(const rfb::Region& r) override { changed.push_back(r.getBoundingRect()); }
    std::vector<Rect> changed;
  };

}

TEST(ScaledPixelBuffer, UnscaledItHandsOutTheSourcesPixels) {
  RecordingBuffer source(Point(100, 100));
  ScaledPixelBuffer scaled;
  scaled.setSource(&source, true);
  EXPECT_EQ(Rect(0, 0, 100, 100), scaled.getRect());
  EXPECT_FALSE(scaled.isScaling());
  int stride, sourceStride;
  Rect r(10, 20, 30, 40);
  // Equal pointers prove that nothing was copied, which equal pixel values would not.
  EXPECT_EQ(source.getPixelsR(r, &sourceStride), scaled.getPixelsR(r, &stride));
  EXPECT_EQ(sourceStride, stride);

  scaled.setSize(Point(50, 50));
  EXPECT_TRUE(scaled.isScaling());
  EXPECT_NE(source.getPixelsR(r, &sourceStride), scaled.getPixelsR(r, &stride));
  // Back to the source's size: the cache empties and the source shows again.
  scaled.setSize(Point(100, 100));
  EXPECT_EQ(source.getPixelsR(r, &sourceStride), scaled.getPixelsR(r, &stride));
}

TEST(ScaledPixelBuffer, AnnouncedAreasReachTheSourceAndAreScaled) {
  RecordingBuffer source(Point(100, 100));
  ScaledPixelBuffer scaled;
  scaled.setSource(&source, true);
  scaled.setSize(Point(50, 50));
  scaled.pixelsChanged(rfb::Region(Rect(5, 5, 6, 6)));
  ASSERT_EQ(1u, source.changed.size());
  // At half size one pixel stands for 2 x 2 source pixels, so 5..6 becomes 10..12.
  EXPECT_EQ(Rect(10, 10, 12, 12), source.changed[0]);

  scaled.pixelsChanged(rfb::Region(scaled.getRect()));
  EXPECT_EQ(Rect(0, 0, 100, 100), source.changed[1]);
  rfb::ManagedPixelBuffer out(scaled.getPf(), Point(50, 50));
  scaled.applyPixelOp(Point(0, 0), &out, out.getRect(), rfb::pixelOpCopy);
  EXPECT_EQ(0xff0000u, out.getPixel(Point(0, 0)));
  // Column 24 averages source columns 48 and 49, both red, and column 25 averages 50 and 51, both
  // blue, so no mixed colour may appear.
  EXPECT_EQ(0xff0000u, out.getPixel(Point(24, 49)));
  EXPECT_EQ(0x0000ffu, out.getPixel(Point(25, 0)));
  EXPECT_EQ(0x0000ffu, out.getPixel(Point(49, 49)));
  // Nothing is announced for an empty region.
  scaled.pixelsChanged(rfb::Region());
  EXPECT_EQ(2u, source.changed.size());
}
