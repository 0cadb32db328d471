/*
 * Checks that an image element measures whatever it currently shows, be it a named resource or a
 * pixel buffer, and that name and size follow each change of source.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/MuImage.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/PixelFormat.h"

TEST(MuImageWvw, ANamedImageLoadsAndAMissingOneAnswersFalse)
{
  wvwbe::Tree t;
  mui::MuImage* image = mui::MuImage::create(t.root.get(), "i", "statusInfo");
  mui::MuSize size = image->getImageSize();
  EXPECT_GT(size.width, 0);
  EXPECT_GT(size.height, 0);
  EXPECT_STREQ(image->getImageName(), "statusInfo");
  // A failed load also drops the picture shown before, so the size goes back to the default
  // MuSize.
  EXPECT_FALSE(image->setImage("noSuchImage", mui::MuSize()));
  EXPECT_EQ(image->getImageSize(), mui::MuSize());
}

TEST(MuImageWvw, APixelBufferIsShownAtItsOwnSize)
{
  wvwbe::Tree t;
  mui::MuImage* image = mui::MuImage::create(t.root.get(), "i", "statusInfo");
  auto* pb = new rfb::ManagedPixelBuffer(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0),
                                         rfb::Point(37, 21));
  image->setPixelBuffer(pb, true);
  EXPECT_EQ(image->getImageSize(), mui::MuSize(37, 21));
  // A pixel buffer carries no resource name, so the one given at creation is gone.
  EXPECT_EQ(image->getImageName(), nullptr);
  // pb is read while the image still holds it; the next setPixelBuffer ends its life.
  rfb::ManagedPixelBuffer other(pb->getPf(), rfb::Point(5, 6));
  // The owned buffer is freed when another one, not owned, is shown.
  image->setPixelBuffer(&other, false);
  EXPECT_EQ(image->getImageSize(), mui::MuSize(5, 6));
  image->setImage("statusInfo", mui::MuSize());
  EXPECT_GT(image->getImageSize().width, 0);
}
