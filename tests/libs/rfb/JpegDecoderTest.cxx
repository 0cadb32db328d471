#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/RectEncoder.h"

#include <cstdio>
#include <jpeglib.h>

using namespace dectest;
using zortest::WirePixelFormat;

namespace {

  // A flat JPEG image of w x h: greyscale, or a progressive colour one.
  Bytes flatJpeg(int w, int h, bool grey, bool progressive = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * cinfo.input_components, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
  }
}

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
  struct Case {
    Bytes jpeg;
    rfb::Rect rect;
    const char* error;
  } cases[] = {
    {zortest::encodeJpeg(image, image.bounds()), rfb::Rect(0, 0, 100, 50),
     "RFB protocol error: bad jpeg header 100x48 colorspace 2 components 3"},
    {flatJpeg(100, 50, true), rfb::Rect(0, 0, 100, 50),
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
  Bytes jpeg = flatJpeg(64, 64, false, true);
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
