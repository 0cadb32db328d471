/*
 * Runs JPEG rectangles through the decoder, whole and in slow pieces, and checks the pixels, the
 * order of the damage reports and how much input is used. Images are made by the test encoder,
 * then cut, damaged or paired with a rectangle of another shape to provoke errors. Decoding into
 * rgb888 and rgb565 is checked separately, as the two take different paths.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/RectEncoder.h"

using namespace dectest;
using zortest::WirePixelFormat;

namespace {

  // The reports cover r's rows from the top down, each row once.
  void expectRowsOnceInOrder(const std::vector<rfb::Rect>& damage, const rfb::Rect& r) {
    // The row at which the next report must start. Each report has to span the full width and add
    // at least one row, so a gap, an overlap or an empty report fails, and the last must end at
    // the bottom of r.
    int next = r.tl.y;
    for (const rfb::Rect& d : damage) {
      EXPECT_EQ(d, rfb::Rect(r.tl.x, next, r.br.x, d.br.y));
      EXPECT_GT(d.br.y, next);
      next = d.br.y;
    }
    EXPECT_EQ(next, r.br.y);
  }

}

TEST(JpegDecoder, ReportsEachRowOnceAndLeavesWhatFollowsUnread) {
  zortest::Image image = zortest::Image::testPattern(40, 40);
  Bytes jpeg = zortest::encodeJpeg(image, image.bounds());
  // These bytes lie behind the image in the same stream. The decoder has to stop at the image's
  // end, or it would swallow the start of the next rectangle.
  Bytes next = {0, 0, 0, 0, 0, 1, 0, 1};  // the next rectangle's header
  Bytes body = jpeg;
  body.insert(body.end(), next.begin(), next.end());
  const rfb::Rect r(3, 2, 43, 42);
  // rgb888 is decoded straight into place, rgb565 translated row by row.
  for (const WirePixelFormat& wpf : {WirePixelFormat::rgb888(), WirePixelFormat::rgb565()}) {
    Bytes whole;
    for (bool dripping : {false, true}) {
      Decoded d = decodeAll(rfb::encodingJPEG, {r}, {body}, toPF(wpf), 50, 44, dripping);
      expectRowsOnceInOrder(d.damage, r);
      EXPECT_EQ(d.consumed, jpeg.size());
      // The undisturbed pass comes first and sets the reference that the dripping pass must match,
      // so the order of the two values matters.
      if (!dripping) whole = d.pixels;
      EXPECT_EQ(d.pixels, whole) << wpf.toString();
    }
  }
}

TEST(JpegDecoder, AnImageArrivingSlowlyShowsItsTopRowsBeforeItsEnd) {
  zortest::Image image = zortest::Image::testPattern(64, 128);
  Bytes jpeg = zortest::encodeJpeg(image, image.bounds());
  const rfb::Rect r(0, 0, 64, 128);
  for (const WirePixelFormat& wpf : {WirePixelFormat::rgb888(), WirePixelFormat::rgb565()}) {
    SCOPED_TRACE(wpf.toString());
    Bytes finished = decodeOne(rfb::encodingJPEG, r, jpeg, wpf, 64, 128).pixels;
    DripStream source(jpeg);
    // With only two thirds of the data released, the decoder runs dry in mid-image and readRect
    // throws BlockException, leaving some rows done.
    source.release(jpeg.size() * 2 / 3);
    rfb::DecoderBuffer buffer;
    rfb::registerBuiltinDecoders();
    std::unique_ptr<rfb::Decoder> decoder = rfb::createDecoder(rfb::encodingJPEG, &buffer);
    Target target(toPF(wpf), 64, 128);
    EXPECT_THROW(decoder->readRect(r, &source, &target, toPF(wpf)), rdr::BlockException);
    // The rows reported so far are drawn as they will stay.
    ASSERT_FALSE(target.damage.empty());
    int shown = target.damage.back().br.y;
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 128);
    // The rectangle is as wide as the target, so finished rows lie end to end and one prefix
    // comparison covers them. At two bytes a pixel a row is 128 bytes.
    size_t rowBytes = 64 * static_cast<size_t>(wpf.bytesPerPixel());
    Bytes partial = target.pixels();
    EXPECT_TRUE(std::equal(partial.begin(), partial.begin() + shown * rowBytes, finished.begin()));
    source.release(jpeg.size());
    // The same decoder gets the same rectangle again and must carry on where it stopped. The
    // target's damage list holds the reports of both calls, so a restart from the top would show
    // up as repeated rows.
    decoder->readRect(r, &source, &target, toPF(wpf));
    expectRowsOnceInOrder(target.damage, r);
    EXPECT_EQ(target.pixels(), finished);
  }
}

TEST(JpegDecoder, AnImageOfTheWrongShapeIsRefused) {
  zortest::Image image = zortest::Image::testPattern(100, 48);
  zortest::Image grey = zortest::Image::testPattern(100, 50);
  // The first image is two rows short, the second has the right size but a single component, and
  // the third meets a rectangle of no width, which must not let it skip the check.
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
  // Looks for the start-of-scan marker, 0xff 0xda, which every encoded image contains, so the
  // search ends.
  size_t sos = 0;
  while (!(jpeg[sos] == 0xff && jpeg[sos + 1] == 0xda)) sos++;
  // The two bytes after the marker give the segment's length, high byte first and counting
  // themselves. The cut therefore falls just before the compressed data.
  Bytes header(jpeg.begin(), jpeg.begin() + sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]));
  EXPECT_EQ(failure([&] {
              decodeOne(rfb::encodingJPEG, rfb::Rect(0, 0, 64, 32), header,
                        WirePixelFormat::rgb888(), 64, 64);
            }),
            "RFB protocol error: bad jpeg header 64x64 colorspace 2 components 3");
  Decoded d = decodeOne(rfb::encodingJPEG, rfb::Rect(0, 0, 64, 64), jpeg,
                        WirePixelFormat::rgb888(), 64, 64);
  expectRowsOnceInOrder(d.damage, rfb::Rect(0, 0, 64, 64));
  EXPECT_EQ(d.consumed, jpeg.size());
}
