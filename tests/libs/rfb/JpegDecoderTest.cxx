#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/RectEncoder.h"

using namespace dectest;
using zortest::WirePixelFormat;

TEST(JpegDecoder, ReportsTheImageOnceAndLeavesWhatFollowsUnread) {
  zortest::Image image = zortest::Image::testPattern(40, 24);
  Bytes jpeg = zortest::encodeJpeg(image, image.bounds());
  Bytes next = {0, 0, 0, 0, 0, 1, 0, 1};  // the next rectangle's header
  Bytes body = jpeg;
  body.insert(body.end(), next.begin(), next.end());
  std::vector<rfb::Rect> rows = {rfb::Rect(3, 2, 43, 26)};
  for (bool dripping : {false, true}) {
    Decoded d = decodeAll(rfb::encodingJPEG, {rfb::Rect(3, 2, 43, 26)}, {body},
                          toPF(WirePixelFormat::rgb888()), 50, 30, dripping);
    EXPECT_EQ(d.damage, rows);
    EXPECT_EQ(d.consumed, jpeg.size());
  }
}

TEST(JpegDecoder, AnImageOfTheWrongShapeIsRefused) {
  zortest::Image image = zortest::Image::testPattern(100, 48);
  zortest::Image grey = zortest::Image::testPattern(100, 50);
  struct Case {
    Bytes jpeg;
    rfb::Rect rect;
    const char* error;
  } cases[] = {
    {zortest::encodeJpeg(image, image.bounds()), rfb::Rect(0, 0, 100, 50),
     "RFB protocol error: bad jpeg header 100x48 colorspace 2 components 3"},
    {zortest::encodeJpeg(grey, grey.bounds(), 90, zortest::JpegKind::Greyscale),
     rfb::Rect(0, 0, 100, 50),
     "RFB protocol error: bad jpeg header 100x50 colorspace 1 components 1"},
    {zortest::encodeJpeg(image, image.bounds()), rfb::Rect(0, 0, 0, 48),
     "RFB protocol error: bad jpeg header 100x48 colorspace 2 components 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure([&] {
                decodeOne(rfb::encodingJPEG, c.rect, c.jpeg, WirePixelFormat::rgb888(), 100, 50);
              }),
              c.error);
}

TEST(JpegDecoder, CorruptDataIsAJpegError) {
  zortest::Image image = zortest::Image::testPattern(16, 16);
  Bytes jpeg = zortest::encodeJpeg(image, image.bounds());
  jpeg[1] = 0x00;  // no start-of-image marker
  std::string error = failure([&] {
    decodeOne(rfb::encodingJPEG, rfb::Rect(0, 0, 16, 16), jpeg, WirePixelFormat::rgb888(), 16, 16);
  });
  EXPECT_EQ(error, "JPEG error: Not a JPEG file: starts with 0xff 0x00");
}

TEST(JpegDecoder, TheShapeIsCheckedBeforeTheImageIsRead) {
  // A progressive image is read whole before decompression starts; its
  // header alone must be enough to refuse it.
  zortest::Image image = zortest::Image::testPattern(64, 64);
  Bytes jpeg = zortest::encodeJpeg(image, image.bounds(), 90, zortest::JpegKind::Progressive);
  size_t sos = 0;
  while (!(jpeg[sos] == 0xff && jpeg[sos + 1] == 0xda)) sos++;
  Bytes header(jpeg.begin(), jpeg.begin() + sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]));
  EXPECT_EQ(failure([&] {
              decodeOne(rfb::encodingJPEG, rfb::Rect(0, 0, 64, 32), header,
                        WirePixelFormat::rgb888(), 64, 64);
            }),
            "RFB protocol error: bad jpeg header 64x64 colorspace 2 components 3");
  Decoded d = decodeOne(rfb::encodingJPEG, rfb::Rect(0, 0, 64, 64), jpeg,
                        WirePixelFormat::rgb888(), 64, 64);
  EXPECT_EQ(d.damage, std::vector<rfb::Rect>{rfb::Rect(0, 0, 64, 64)});
  EXPECT_EQ(d.consumed, jpeg.size());
}
