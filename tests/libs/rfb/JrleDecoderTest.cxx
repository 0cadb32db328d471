/*
 * Builds JRLE bodies by hand and checks the decoded pixels and damage. A rectangle is split into
 * bands of 16 rows, each filled from left to right by segments: a 16-bit width, a type byte (0 for
 * JPEG, 1 for ZRLE) and the data.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/WireWriter.h"
#include "tests/support/ZrleEncoder.h"

using namespace dectest;
using zortest::WirePixelFormat;
using zortest::WireWriter;

TEST(JrleDecoder, BandsOfJpegAndZrleSegments) {
  zortest::Image image(100, 40);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 100; x++)
      image.at(x, y) = {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 5), 90, 255};
  // The flat right part goes as ZRLE and the gradient on the left as JPEG, which is lossy and so
  // gets a looser comparison below.
  image.fill({60, 0, 40, 40}, {10, 200, 30, 255});
  WirePixelFormat wpf = WirePixelFormat::rgb888();
  zortest::ZrleEncoder zrle(true);
  WireWriter w;
  // Bands start at rows 0, 16 and 32, and the last is only 8 rows high. Two segments in each make
  // the six reports.
  for (int top = 0; top < 40; top += 16) {
    int h = std::min(16, 40 - top);
    w.u16(60).u8(0).bytes(zortest::encodeJpeg(image, {0, top, 60, h}));
    // A width beyond the rectangle ends at its right edge.
    w.u16(top == 16 ? 500 : 40).u8(1).bytes(zrle.encode(image, {60, top, 40, h}, wpf));
  }
  Bytes body = w.take();
  for (bool isFramed : {false, true}) {
    Decoded d = decodeAll(rfb::encodingJRLE, {rfb::Rect(0, 0, 100, 40)}, {body}, toPF(wpf), 100,
                          40, false, isFramed);
    // A report for each segment.
    EXPECT_EQ(d.damage.size(), 6u);
    EXPECT_EQ(d.damage.back(), rfb::Rect(60, 32, 100, 40));
    EXPECT_EQ(d.damage[0], rfb::Rect(0, 0, 60, 16));
    EXPECT_EQ(d.damage[1], rfb::Rect(60, 0, 100, 16));
    Target t(toPF(wpf), 100, 40);
    // The decoded pixels come back as plain bytes; expectImage needs them in a framebuffer of the
    // same format and size.
    memcpy(t.fb.getPixelsRW(t.fb.getRect(), nullptr), d.pixels.data(), d.pixels.size());
    expectImage(t.fb, image, {60, 0, 40, 40}, wpf);
    expectImage(t.fb, image, {0, 0, 60, 40}, wpf, 12);
  }
}

TEST(JrleDecoder, AnUnknownSegmentTypeIsRefused) {
  Bytes body = WireWriter().u16(10).u8(2).take();
  EXPECT_EQ(failure([&] {
              decodeOne(rfb::encodingJRLE, rfb::Rect(0, 0, 10, 10), body,
                        WirePixelFormat::rgb888(), 10, 10);
            }),
            "RFB protocol error: JRLE: invalid type 2");
}
