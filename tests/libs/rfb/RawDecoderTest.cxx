#include "DecoderHarness.h"

#include "libs/rfb/Encodings.h"
#include "tests/support/RectEncoder.h"

using namespace dectest;
using zortest::WirePixelFormat;

TEST(RawDecoder, DrawsInStripsThatFitTheSharedBuffer) {
  zortest::Image image = zortest::Image::testPattern(100, 100);
  WirePixelFormat wpf = WirePixelFormat::rgb888();
  Bytes body = zortest::encodeRaw(image, image.bounds(), wpf);
  for (bool dripping : {false, true}) {
    Decoded d = decodeAll(rfb::encodingRaw, {rfb::Rect(0, 0, 100, 100)}, {body}, toPF(wpf), 100,
                          100, dripping);
    EXPECT_EQ(d.damage, (std::vector<rfb::Rect>{rfb::Rect(0, 0, 100, 40),
                                                rfb::Rect(0, 40, 100, 80),
                                                rfb::Rect(0, 80, 100, 100)}));
  }
}

TEST(RawDecoder, ALongRowIsOneStrip) {
  // Rows back to back in the framebuffer are read straight into it; a
  // narrower rectangle goes through the shared buffer.
  struct Case {
    int framebufferWidth;
    size_t sharedBufferUsed;
  } cases[] = {{5000, 0}, {5001, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framebufferWidth);
    zortest::Image image = zortest::Image::testPattern(5000, 1);
    WirePixelFormat wpf = WirePixelFormat::rgb888();
    DripStream source(zortest::encodeRaw(image, image.bounds(), wpf));
    rfb::DecoderBuffer buffer;
    rfb::registerBuiltinDecoders();
    auto decoder = rfb::createDecoder(rfb::encodingRaw, &buffer);
    Target target(toPF(wpf), c.framebufferWidth, 1);
    decoder->readRect(rfb::Rect(0, 0, 5000, 1), &source, &target, toPF(wpf));
    EXPECT_EQ(buffer.size(), c.sharedBufferUsed);
    EXPECT_EQ(target.damage, (std::vector<rfb::Rect>{rfb::Rect(0, 0, 5000, 1)}));
    expectImage(target.fb, image, image.bounds(), wpf);
  }
}

TEST(RawDecoder, AnEmptyRectangleIsFinishedAtOnce) {
  for (rfb::Rect r : {rfb::Rect(5, 5, 5, 10), rfb::Rect(5, 5, 10, 5)}) {
    Decoded d = decodeOne(rfb::encodingRaw, r, Bytes(), WirePixelFormat::rgb888(), 20, 20);
    EXPECT_TRUE(d.damage.empty());
    EXPECT_EQ(d.consumed, 0u);
  }
}

TEST(RawDecoder, AStripWaitingForInputFollowsABufferThatReplacedItsOwn) {
  // The window replaces its buffer between reads (a new size, scaling
  // turned on or off), carrying the pixels over: the strip goes on at its
  // place in the new one, or through the shared buffer when its rows no
  // longer lie back to back there, and never writes to the freed one.
  for (int newWidth : {100, 130}) {
    SCOPED_TRACE(newWidth);
    zortest::Image image = zortest::Image::testPattern(100, 100);
    WirePixelFormat wpf = WirePixelFormat::rgb888();
    rfb::PixelFormat pf = toPF(wpf);
    DripStream source(zortest::encodeRaw(image, image.bounds(), wpf));
    source.release(5000);
    rfb::DecoderBuffer buffer;
    rfb::registerBuiltinDecoders();
    auto decoder = rfb::createDecoder(rfb::encodingRaw, &buffer);
    auto old = std::make_unique<rfb::ManagedPixelBuffer>(pf, rfb::Point(100, 100));
    struct Handler : rfb::RenderingHandler {
      void rectDamaged(const rfb::Rect&) override {}
    } handler;
    handler.renderBuffer = old.get();
    EXPECT_THROW(decoder->readRect(rfb::Rect(0, 0, 100, 100), &source, &handler, pf), rdr::BlockException);

    auto replacement = std::make_unique<rfb::ManagedPixelBuffer>(pf, rfb::Point(newWidth, 100));
    std::vector<uint8_t> carried(100 * 100 * 4);
    old->getImage(carried.data(), old->getRect());
    replacement->imageRect(old->getRect(), carried.data());
    handler.renderBuffer = replacement.get();
    old.reset();

    source.release(source.size());
    decoder->readRect(rfb::Rect(0, 0, 100, 100), &source, &handler, pf);
    rfb::ManagedPixelBuffer shown(pf, rfb::Point(100, 100));
    replacement->getImage(carried.data(), shown.getRect());
    shown.imageRect(shown.getRect(), carried.data());
    expectImage(shown, image, image.bounds(), wpf);
  }
}
