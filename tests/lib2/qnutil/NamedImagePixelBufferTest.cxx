/*
 * These tests check the decoding of named images into premultiplied pixels and the cache behind
 * NamedImagePixelBuffer::get. Two PNG files are registered once, and the tests compare the
 * returned pointers to tell a shared entry from a new one. A captured log shows how often a
 * failure is reported.
 */
#include "lib2/qnutil/NamedImagePixelBuffer.h"

#include "tests/lib2/qnutil/TestImages.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using qnutil::NamedImagePixelBuffer;
using qnutiltest::registerPng;
using rfb::Point;

namespace {

  class NamedImagePixelBufferTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
      registerPng("nb_image.png", 32, 32, {200, 100, 50, 128});
      registerPng("nb_other.png", 8, 8);
    }
  };

}

// The source pixel 200, 100, 50 with alpha 128 is multiplied by 128/255, which gives 100, 50, 25.
// With alpha on top that is 0x80643219.
TEST_F(NamedImagePixelBufferTest, DecodesPremultipliedAndScaled) {
  for (Point size : {Point(0, 0), Point(20, 12)}) {
    NamedImagePixelBuffer image("nb_image", size);
    Point expected = size.x ? size : Point(32, 32);
    ASSERT_EQ(expected.x, image.width());
    ASSERT_EQ(expected.y, image.height());
    EXPECT_EQ(255, image.getPf().alphaMax);
    // A uniform picture stays uniform when scaled.
    for (Point p : {Point(0, 0), Point(expected.x - 1, expected.y - 1)})
      EXPECT_EQ(0x80643219u, image.getPixel(p));
    EXPECT_EQ(size.x == 0, image.naturalSize);
  }
}

TEST_F(NamedImagePixelBufferTest, TheCacheSharesBySizeAndNaturalRequests) {
  auto natural = NamedImagePixelBuffer::get("nb_other");
  EXPECT_EQ(natural, NamedImagePixelBuffer::get("nb_other"));
  // The natural entry serves its actual size ...
  EXPECT_EQ(natural, NamedImagePixelBuffer::get("nb_other", Point(8, 8)));
  // ... but an entry asked for with a size never serves a natural request.
  auto sized = NamedImagePixelBuffer::get("nb_image", Point(32, 32));
  // The sized entry is already cached and has the same 32 x 32 pixels, so a different pointer here
  // shows that the way of asking counts too.
  auto naturalImage = NamedImagePixelBuffer::get("nb_image");
  EXPECT_NE(sized, naturalImage);
  EXPECT_EQ(32, naturalImage->width());
  auto other = NamedImagePixelBuffer::get("nb_other", Point(4, 4));
  EXPECT_NE(natural, other);
  EXPECT_EQ(4, other->width());
  EXPECT_EQ(other, NamedImagePixelBuffer::get("nb_other", Point(4, 4)));
}

TEST_F(NamedImagePixelBufferTest, AFailedImageIsEmptyLoggedOnceAndCached) {
  zortest::LogCapture log("NamedImagePixelBuffer", true);
  auto missing = NamedImagePixelBuffer::get("nb_missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(0, missing->width());
  EXPECT_EQ(missing, NamedImagePixelBuffer::get("nb_missing"));
  EXPECT_EQ(1, log.count("Bad image name 'nb_missing'", 100));
  // Two requests left one line: the second was served by the cached empty image and did not try
  // again.
  EXPECT_EQ(1u, log.lines().size());

  NamedImagePixelBuffer empty("");
  EXPECT_EQ(0, empty.width());
  EXPECT_EQ(1u, log.lines().size());
}
