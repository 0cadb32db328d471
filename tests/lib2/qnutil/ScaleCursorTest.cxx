/*
 * Checks that scaleCursor shrinks a cursor by the ratio of the picture's two sizes and puts a new
 * cursor in the pointer it is given, leaving the old one to its other owners.
 */
#include "lib2/qnutil/ScaleCursor.h"

#include "lib2/rfb/CursorWithAlpha.h"

#include <gtest/gtest.h>

using rfb::Point;
using rfb::Rect;

TEST(ScaleCursor, ScalesImageAndHotspotByThePictureScale) {
  // 32x32 with hotspot (7, 7): the image spans (-7, -7) to (25, 25).
  rfb::CursorWithAlpha* original = new rfb::CursorWithAlpha(rfb::PixelFormat::argb8888(),
                                                            Rect(-7, -7, 25, 25));
  original->image.fillRect(original->image.getRect(), 0xff204080);
  plat::LinkedPtr<rfb::Cursor> cursor(original);
  plat::LinkedPtr<rfb::Cursor> otherOwner = cursor;

  // 1000 x 800 shown at 500 x 400 is a factor of one half, so 32 pixels become 16 and the
  // hotspot's 3.5 becomes 3.
  qnutil::Scaler::Coords coords{Point(1000, 800), Point(500, 400)};
  qnutil::scaleCursor(rfb::PixelFormat::argb8888(), coords, cursor);

  Rect r = cursor->image.getRect();
  EXPECT_EQ(16, r.width());
  EXPECT_EQ(16, r.height());
  EXPECT_EQ(Point(-3, -3), r.tl);  // hotspot (3, 3)
  EXPECT_NE(nullptr, dynamic_cast<rfb::CursorWithAlpha*>(cursor.get()));
  EXPECT_EQ(0xff204080u, cursor->image.getPixel(Point(0, 0)));
  // The image runs from -3 up to but not including 13, so this is its last pixel.
  EXPECT_EQ(0xff204080u, cursor->image.getPixel(Point(12, 12)));
  // Another owner keeps the cursor it had.
  EXPECT_EQ(original, otherOwner.get());
  EXPECT_EQ(32, otherOwner->image.width());
}
