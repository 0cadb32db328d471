/*
 * Fills images with a pattern whose single blue pixel marks the top left corner, paints them and
 * looks for that pixel to learn where each copy landed. Other tests cover missing images, grey
 * copies and how an image's size relates to the widget's.
 */
#include "lib2/wvw/WImage.h"

#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::Canvas;

namespace {

  // An own-buffer image: red with a blue top-left pixel, so that each copy
  // shows where it starts.
  void fill(wvw::WImage* image, int w, int h) {
    rfb::ManagedPixelBuffer* pb =
      image->createBuffer(rfb::PixelFormat::rgb888(), rfb::Point(w, h));
    pb->fillRect(pb->getRect(), wvw::pixelFromColour(wvw::Colour::red, pb));
    pb->fillRect(rfb::Rect(0, 0, 1, 1), wvw::pixelFromColour(wvw::Colour::blue, pb));
  }

  // Scans row by row, so the points come sorted by y and then by x; expected lists must use that
  // order.
  std::vector<rfb::Point> corners(const Canvas& c) {
    std::vector<rfb::Point> found;
    for (int y = 0; y < c.height(); y++)
      for (int x = 0; x < c.width(); x++)
        if (c.at(x, y) == wvw::Colour::blue) found.push_back(rfb::Point(x, y));
    return found;
  }

}

TEST(WImage, ImagesAreCentredAndCutOnBothSides) {
  struct Case { int size; rfb::Point corner; };
  // A 32-pixel image in 40 starts at (40 - 32) / 2 = 4. In 20 it starts at -6, so the blue corner
  // is cut off and none is expected.
  for (const Case& c : {Case{40, rfb::Point(4, 4)}, Case{20, rfb::Point(-6, -6)}}) {
    wvw::WImage image;
    fill(&image, 32, 32);
    image.setSize(c.size, c.size);
    Canvas canvas(c.size, c.size);
    canvas.paint(&image);
    std::vector<rfb::Point> expected;
    if (c.corner.x >= 0) expected.push_back(c.corner);
    EXPECT_EQ(corners(canvas), expected) << c.size;
    EXPECT_EQ(canvas.at(c.size / 2, c.size / 2), wvw::Colour::red);
    if (c.corner.x > 0) EXPECT_EQ(canvas.at(c.corner.x - 1, c.corner.y), wvw::Colour::white);
  }
}

TEST(WImage, TilesRepeatFromTheTopLeft) {
  wvw::WImage image;
  fill(&image, 16, 16);
  image.tiled = true;
  image.setSize(40, 20);
  Canvas canvas(40, 20);
  canvas.paint(&image);
  // Tiles of 16 start at x 0, 16 and 32 and at y 0 and 16, which makes six; those at the right and
  // bottom are cut.
  EXPECT_EQ(corners(canvas), (std::vector<rfb::Point>{{0, 0}, {16, 0}, {32, 0}, {0, 16}, {16, 16},
                                                       {32, 16}}));
  EXPECT_EQ(canvas.at(39, 19), wvw::Colour::red);

  wvw::WImage empty;
  // A width of zero would keep a tiling loop on the same column for good, so such an image must be
  // handled before the steps begin.
  empty.createBuffer(rfb::PixelFormat::rgb888(), rfb::Point(0, 16));
  empty.tiled = true;
  empty.setSize(40, 20);
  canvas.paint(&empty);  // must end
  EXPECT_EQ(empty.getPreferredSize(), rfb::Point(0, 16));
}

TEST(WImage, AMissingImageShowsNothing) {
  wvw::WImage image("noSuchImageAnywhere", rfb::Point());
  EXPECT_FALSE(image.setImage("noSuchImageAnywhere"));
  EXPECT_EQ(image.getPreferredSize(), rfb::Point(0, 0));
  EXPECT_EQ(image.getRect(), rfb::Rect());

  // The caller owns the copy. Even an image that holds nothing must give one, with an empty size.
  std::unique_ptr<wvw::WImage> grey(image.makeGreyCopy());
  EXPECT_EQ(grey->getPreferredSize(), rfb::Point(0, 0));
}

TEST(WImage, GreyCopiesKeepTheirSizeAndLoseTheirColour) {
  wvw::WImage image;
  fill(&image, 4, 2);
  std::unique_ptr<wvw::WImage> grey(image.makeGreyCopy());
  grey->setSize(4, 2);
  Canvas canvas(4, 2);
  canvas.paint(grey.get());
  wvw::Colour c = canvas.at(3, 1);
  // The product 3932200 divided by 65536 gives 60 after the shift, so all three parts of the grey
  // are 60. The sampled pixel (3, 1) lies away from the blue one.
  int level = (200 * 19661) >> 16;
  EXPECT_EQ(c, wvw::Colour(level, level, level));
}

TEST(WImage, ANamedImageGivesAnEmptyWidgetItsSize) {
  wvw::WImage image;
  EXPECT_TRUE(image.setImage("statusError", rfb::Point(32, 32)));
  EXPECT_EQ(image.getRect(), rfb::Rect(0, 0, 32, 32));
  // Only a widget without a size takes the image's; later images change the preferred size alone.
  EXPECT_TRUE(image.setImage("statusError", rfb::Point(16, 16)));
  EXPECT_EQ(image.getRect(), rfb::Rect(0, 0, 32, 32)) << "a sized widget keeps its size";
  EXPECT_EQ(image.getPreferredSize(), rfb::Point(16, 16));
}
