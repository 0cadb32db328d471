/*
 * Checks how the Zlib decoder keeps its input in step with the server, judged mostly by the count
 * of bytes consumed. Bodies are compressed by the support encoders and decoded through the
 * harness, either whole or dripping. The inflate stream runs on from one rectangle to the next, so
 * data left over from one must not disturb the following one.
 */
#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/Deflater.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/ZlibEncoder.h"

using namespace dectest;
using zortest::WirePixelFormat;

TEST(ZlibDecoder, SurplusCompressedDataIsDrained) {
  zortest::Image image = zortest::Image::testPattern(30, 20);
  WirePixelFormat wpf = WirePixelFormat::rgb565();
  zortest::Rect a{0, 0, 30, 10}, b{0, 10, 30, 10};
  zortest::Deflater deflater;
  Bytes data = deflater.compress(zortest::encodeRaw(image, a, wpf));
  // The surplus goes through the same Deflater between the two rectangles. The decoder has to
  // inflate it, not just skip its compressed bytes, because the second body continues from the
  // stream state after it.
  Bytes surplus = deflater.compress(Bytes(3000, 0x5a));
  data.insert(data.end(), surplus.begin(), surplus.end());
  Bytes first = zortest::withLengthField(true, data);
  // The next rectangle inflates on the same stream, after the surplus.
  Bytes second = zortest::withLengthField(true, deflater.compress(zortest::encodeRaw(image, b, wpf)));
  for (bool dripping : {false, true}) {
    SCOPED_TRACE(dripping ? "dripping" : "whole");
    Decoded d = decodeAll(rfb::encodingZlib, {toRect(a), toRect(b)}, {first, second},
                          toPF(wpf), 30, 20, dripping);
    EXPECT_EQ(d.consumed, first.size() + second.size());
    Target t(toPF(wpf), 30, 20);
    // The decoded bytes are copied into a Target of the same format and size, since expectImage
    // compares a framebuffer.
    memcpy(t.fb.getPixelsRW(t.fb.getRect(), nullptr), d.pixels.data(), d.pixels.size());
    expectImage(t.fb, image, image.bounds(), wpf);
  }
}

TEST(ZlibDecoder, AnEmptyRectangleIsFinishedAndDrained) {
  zortest::Deflater deflater;
  Bytes body = zortest::withLengthField(true, deflater.compress(Bytes(40, 1)));
  // The corners give one rectangle of width 0 and one of height 0.
  for (rfb::Rect r : {rfb::Rect(2, 2, 2, 6), rfb::Rect(2, 2, 6, 2)}) {
    Decoded d = decodeOne(rfb::encodingZlib, r, body, WirePixelFormat::rgb888(), 8, 8);
    EXPECT_TRUE(d.damage.empty());
    EXPECT_EQ(d.consumed, body.size());
  }
}

TEST(ZlibDecoder, AFramedRectangleHasNoLengthField) {
  zortest::Image image = zortest::Image::testPattern(20, 20);
  WirePixelFormat wpf = WirePixelFormat::rgb888();
  // Each encoder has its own stream and compresses the image as its first data, so the two outputs
  // differ in size by just the 4-byte length.
  zortest::ZlibEncoder unframed(true), framedEncoder(false);
  Bytes withLength = unframed.encode(image, image.bounds(), wpf);
  Bytes without = framedEncoder.encode(image, image.bounds(), wpf);
  EXPECT_EQ(withLength.size(), without.size() + 4);
  Decoded d = decodeAll(rfb::encodingZlib, {rfb::Rect(0, 0, 20, 20)}, {without}, toPF(wpf), 20,
                        20, false, true);
  EXPECT_EQ(d.consumed, framed(without).size());
  EXPECT_EQ(d.damage.size(), 1u);
}

TEST(ZlibDecoder, ALengthBeyondTheStreamLimitIsRefused) {
  // The length 0x80000000 is 2147483648, one more than a signed 32-bit int holds. The error must
  // name it as a positive number.
  Bytes body = {0x80, 0, 0, 0, 1, 2, 3};
  EXPECT_EQ(failure([&] {
              decodeOne(rfb::encodingZlib, rfb::Rect(0, 0, 1, 1), body,
                        WirePixelFormat::rgb888(), 1, 1);
            }),
            "RFB protocol error: compressed length 2147483648 too large");
}
