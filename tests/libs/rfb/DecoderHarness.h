#ifndef TESTS_LIBS_RFB_DECODERHARNESS_H
#define TESTS_LIBS_RFB_DECODERHARNESS_H

#include "lib1/rdr/BufferedInStream.h"
#include "lib1/rdr/FramedInStream.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/Decoder.h"
#include "tests/support/Failure.h"
#include "tests/support/Image.h"
#include "tests/support/WirePixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dectest {

  using zortest::Bytes;

  // A source that hands out only the bytes released so far; beyond them a
  // read would block.
  class DripStream : public rdr::BufferedInStream {
  public:
    explicit DripStream(Bytes bytes, int bufSize = 16800)
      : BufferedInStream(bufSize), data(std::move(bytes)), released(data.size()), offset(0) {}
    void release(size_t n) { released = std::min(n, data.size()); }
    bool allReleased() const { return released == data.size(); }
    size_t consumed() { return static_cast<size_t>(pos()); }
    size_t size() const { return data.size(); }

    Bytes data;
    size_t released;

  protected:
    size_t readData(uint8_t* buf, size_t len) override {
      size_t n = std::min(len, released - offset);
      memcpy(buf, data.data() + offset, n);
      offset += n;
      return n;
    }

  private:
    size_t offset;
  };

  // A pixel buffer of the given format that records every damage report.
  struct Target : rfb::RenderingHandler {
    Target(const rfb::PixelFormat& pf, int w, int h) : fb(pf, rfb::Point(w, h)) {
      renderBuffer = &fb;
      int stride;
      uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
      memset(p, 0xcd, fb.sizeBytes());
    }
    void rectDamaged(const rfb::Rect& r) override { damage.push_back(r); }
    Bytes pixels() {
      int stride;
      const uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
      return Bytes(p, p + fb.sizeBytes());
    }
    rfb::ManagedPixelBuffer fb;
    std::vector<rfb::Rect> damage;
  };

  inline rfb::PixelFormat toPF(const zortest::WirePixelFormat& w) {
    return rfb::PixelFormat(w.bpp, w.depth, w.bigEndian, w.trueColour, w.redMax, w.greenMax,
                            w.blueMax, w.redShift, w.greenShift, w.blueShift, w.alphaShift,
                            w.alphaMax);
  }

  inline rfb::Rect toRect(const zortest::Rect& r) {
    return rfb::Rect(r.x, r.y, r.x + r.w, r.y + r.h);
  }

  // Payload cut into frames of at most frameSize bytes, the last one
  // marked; small frames make bodies cross frame boundaries.
  inline Bytes framed(const Bytes& payload, size_t frameSize = 700) {
    Bytes out;
    size_t at = 0;
    do {
      size_t n = std::min(frameSize, payload.size() - at);
      unsigned h = static_cast<unsigned>(n) | (at + n == payload.size() ? 0x8000u : 0);
      out.push_back(static_cast<uint8_t>(h >> 8));
      out.push_back(static_cast<uint8_t>(h));
      out.insert(out.end(), payload.begin() + at, payload.begin() + at + n);
      at += n;
    } while (at < payload.size());
    return out;
  }

  // Runs step until it completes; after every shortage of input one more
  // byte (or dripBytes) is released, so that every point where it can block
  // is visited. Answers the number of shortages.
  inline int drip(DripStream& source, const std::function<void()>& step, size_t dripBytes = 1) {
    int blocks = 0;
    for (;;) {
      try {
        step();
        return blocks;
      } catch (rdr::BlockException&) {
        if (source.allReleased()) throw;
        source.release(source.released + dripBytes);
        blocks++;
      }
    }
  }

  // Decodes rects one after the other from bytes, either whole or
  // dripping. framed: each rectangle's body is one framed message.
  struct Decoded {
    Bytes pixels;
    std::vector<rfb::Rect> damage;
    size_t consumed;
    int blocks;
  };

  inline Decoded decodeAll(int encoding, const std::vector<rfb::Rect>& rects,
                       const std::vector<Bytes>& bodies, const rfb::PixelFormat& pf, int fbW,
                       int fbH, bool dripping, bool isFramed = false, size_t dripBytes = 1) {
    Bytes all;
    for (const Bytes& b : bodies) {
      Bytes part = isFramed ? framed(b) : b;
      all.insert(all.end(), part.begin(), part.end());
    }
    DripStream source(all);
    if (dripping) source.release(0);
    rdr::InStreamV4 framedIn(&source);
    rfb::DecoderBuffer buffer;
    rfb::registerBuiltinDecoders();
    std::unique_ptr<rfb::Decoder> decoder = rfb::createDecoder(encoding, &buffer);
    Target target(pf, fbW, fbH);
    Decoded run{};
    for (const rfb::Rect& r : rects) {
      run.blocks += drip(source, [&] {
        rdr::InStream* is = &source;
        if (isFramed) {
          framedIn.startMsg(true);
          is = &framedIn;
        }
        decoder->readRect(r, is, &target, pf);
        if (isFramed) framedIn.endMsg();
      }, dripBytes);
    }
    run.pixels = target.pixels();
    run.damage = target.damage;
    run.consumed = source.consumed();
    return run;
  }

  using zortest::failure;

  // One rectangle in a framebuffer of fbW x fbH, delivered whole.
  inline Decoded decodeOne(int encoding, const rfb::Rect& r, const Bytes& body,
                           const zortest::WirePixelFormat& wpf, int fbW, int fbH) {
    return decodeAll(encoding, {r}, {body}, toPF(wpf), fbW, fbH, false);
  }

  // The memory bytes of the pixel at (x, y) of a decoded framebuffer.
  inline Bytes pixelAt(const Decoded& d, int fbW, int bytesPerPixel, int x, int y) {
    size_t at = (static_cast<size_t>(y) * fbW + x) * bytesPerPixel;
    return Bytes(d.pixels.begin() + at, d.pixels.begin() + at + bytesPerPixel);
  }

  // Every pixel of r in the target against the image, exactly or within a
  // per-channel tolerance.
  inline void expectImage(rfb::ManagedPixelBuffer& fb, const zortest::Image& image,
                          const zortest::Rect& r, const zortest::WirePixelFormat& wpf,
                          int tolerance = 0) {
    rfb::PixelFormat pf = toPF(wpf);
    int bytes = wpf.bytesPerPixel();
    int worst = 0, mismatches = 0;
    for (int y = r.y; y < r.y + r.h; y++)
      for (int x = r.x; x < r.x + r.w; x++) {
        int stride;
        const uint8_t* got = fb.getPixelsRW(rfb::Rect(x, y, x + 1, y + 1), &stride);
        const zortest::Rgba& c = image.at(x, y);
        std::array<uint8_t, 4> want = wpf.pixelBytes(wpf.pack(c.r, c.g, c.b));
        if (tolerance == 0) {
          if (memcmp(got, want.data(), static_cast<size_t>(bytes)) != 0) mismatches++;
          continue;
        }
        uint32_t gv = 0, wv = 0;
        memcpy(&gv, got, static_cast<size_t>(bytes));
        memcpy(&wv, want.data(), static_cast<size_t>(bytes));
        rfb::Rgba g, w;
        pf.pixelToRgba(gv, &g, nullptr);
        pf.pixelToRgba(wv, &w, nullptr);
        worst = std::max({worst, abs(g.r - w.r), abs(g.g - w.g), abs(g.b - w.b)});
      }
    EXPECT_EQ(mismatches, 0) << wpf.toString();
    EXPECT_LE(worst, tolerance) << wpf.toString();
  }

}

#endif
