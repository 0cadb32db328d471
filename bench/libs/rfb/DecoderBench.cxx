// Decoding speed of every rectangle encoding on one 1920 x 1080 frame of
// mixed desktop content (text, flat areas, a gradient and a photo-like
// area), encoded by the scripted server's encoders, beside the floor on the
// same data: memcpy of the frame for Raw, inflate alone for Zlib and ZRLE,
// libjpeg's decompression alone for JPEG, memmove for CopyRect.
// items_per_second is pixels per second (M/s = MPixel/s).

#include "lib1/rdr/MemInStream.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/Decoder.h"
#include "libs/rfb/Encodings.h"
#include "tests/support/EncoderSet.h"
#include "tests/support/Encodings.h"
#include "tests/support/ZlibEncoder.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

  const int frameWidth = 1920, frameHeight = 1080;
  const int64_t framePixels = int64_t(frameWidth) * frameHeight;

  uint32_t hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352d;
    v ^= v >> 15;
    v *= 0x846ca68b;
    return v ^ (v >> 16);
  }

  zortest::Image desktopFrame() {
    zortest::Image image(frameWidth, frameHeight, {236, 236, 236, 255});
    int midX = frameWidth / 2, midY = frameHeight / 2;
    // Text: lines of 7 x 12 glyph cells on white.
    image.fill({0, 0, midX, midY}, {255, 255, 255, 255});
    for (int y = 8; y + 12 <= midY; y += 16)
      for (int x = 8; x + 7 <= midX - 8; x += 7) {
        uint32_t glyph = hash(static_cast<uint32_t>(x * 131 + y));
        if (glyph % 9 == 0) continue;  // a space
        for (int gy = 2; gy < 11; gy++)
          for (int gx = 0; gx < 6; gx++)
            if (hash(glyph + static_cast<uint32_t>(gy * 8 + gx)) % 3 == 0)
              image.at(x + gx, y + gy) = {20, 20, 30, 255};
      }
    // Flat: window chrome.
    image.fill({midX, 0, midX, 30}, {50, 80, 140, 255});
    image.fill({midX + 20, 60, 400, 300}, {250, 250, 250, 255});
    image.fill({midX + 440, 60, 480, 420}, {200, 210, 220, 255});
    image.fill({midX + 40, 400, 200, 40}, {60, 160, 80, 255});
    // Gradient.
    for (int y = midY; y < frameHeight; y++)
      for (int x = 0; x < midX; x++)
        image.at(x, y) = {static_cast<uint8_t>(x * 255 / midX),
                          static_cast<uint8_t>((y - midY) * 255 / midY), 160, 255};
    // Photo-like: smooth shapes with grain.
    for (int y = midY; y < frameHeight; y++)
      for (int x = midX; x < frameWidth; x++) {
        double s = std::sin(x * 0.013) * std::cos(y * 0.021) + std::sin((x + y) * 0.007);
        int grain = static_cast<int>(hash(static_cast<uint32_t>(y * frameWidth + x)) % 13) - 6;
        auto channel = [&](double base, double amp) {
          int v = static_cast<int>(base + amp * s) + grain;
          return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        image.at(x, y) = {channel(120, 60), channel(100, 50), channel(80, 40), 255};
      }
    return image;
  }

  const zortest::Image& frame() {
    static zortest::Image image = desktopFrame();
    return image;
  }

  const zortest::WirePixelFormat wirePF = zortest::WirePixelFormat::rgb888();
  const rfb::PixelFormat pixelFormat = rfb::PixelFormat::rgb888();

  // The frame's body in an encoding, made once.
  const zortest::Bytes& encoded(int encoding) {
    static std::map<int, zortest::Bytes> bodies;
    auto i = bodies.find(encoding);
    if (i != bodies.end()) return i->second;
    zortest::EncoderSet encoders(false);
    return bodies[encoding] = encoders.encode(encoding, frame(), frame().bounds(), wirePF);
  }

  struct Target : rfb::RenderingHandler {
    Target() : fb(pixelFormat, rfb::Point(frameWidth, frameHeight)) { renderBuffer = &fb; }
    rfb::ManagedPixelBuffer fb;
  };

  void report(benchmark::State& state, size_t bodyBytes) {
    state.SetItemsProcessed(state.iterations() * framePixels);
    state.counters["body_bytes"] = static_cast<double>(bodyBytes);
  }

  // A fresh decoder each frame: compressed encodings need a fresh stream
  // to inflate the same body again.
  void decode(benchmark::State& state, int encoding) {
    const zortest::Bytes& body = encoded(encoding);
    static Target target;
    rfb::registerBuiltinDecoders();
    rfb::Rect r(0, 0, frameWidth, frameHeight);
    for (auto _ : state) {
      rfb::DecoderBuffer buffer;
      std::unique_ptr<rfb::Decoder> decoder = rfb::createDecoder(encoding, &buffer);
      rdr::MemInStream is(body.data(), body.size());
      decoder->readRect(r, &is, &target, pixelFormat);
      benchmark::ClobberMemory();
    }
    report(state, body.size());
  }

  void floorMemcpy(benchmark::State& state) {
    const zortest::Bytes& body = encoded(zortest::encoding::Raw);
    static Target target;
    for (auto _ : state) {
      memcpy(target.fb.getPixelsRW(target.fb.getRect(), nullptr), body.data(), body.size());
      benchmark::ClobberMemory();
    }
    report(state, body.size());
  }

  void floorMemmove(benchmark::State& state) {
    static Target target;
    uint8_t* p = target.fb.getPixelsRW(target.fb.getRect(), nullptr);
    size_t row = static_cast<size_t>(frameWidth) * 4;
    for (auto _ : state) {
      memmove(p + row, p, row * (frameHeight - 1));
      benchmark::ClobberMemory();
    }
    report(state, 0);
  }

  // CopyRect is drawn by the pixel buffer: a scroll of the whole frame.
  void copyRect(benchmark::State& state) {
    static Target target;
    for (auto _ : state) {
      target.fb.copyRect(rfb::Rect(0, 1, frameWidth, frameHeight), rfb::Point(0, 1));
      benchmark::ClobberMemory();
    }
    report(state, 8);
  }

  // Inflating the body alone; skip bytes of length field go first.
  void floorInflate(benchmark::State& state, int encoding) {
    const zortest::Bytes& body = encoded(encoding);
    std::vector<uint8_t> out(1 << 16);
    for (auto _ : state) {
      z_stream zs{};
      inflateInit(&zs);
      zs.next_in = const_cast<Bytef*>(body.data() + 4);
      zs.avail_in = static_cast<uInt>(body.size() - 4);
      do {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        if (inflate(&zs, Z_SYNC_FLUSH) != Z_OK) break;
      } while (zs.avail_in > 0 || zs.avail_out == 0);
      inflateEnd(&zs);
      benchmark::DoNotOptimize(out.data());
    }
    report(state, body.size());
  }

  void floorLibjpeg(benchmark::State& state) {
    const zortest::Bytes& body = encoded(zortest::encoding::JPEG);
    std::vector<uint8_t> row(static_cast<size_t>(frameWidth) * 3);
    for (auto _ : state) {
      jpeg_decompress_struct cinfo;
      jpeg_error_mgr jerr;
      cinfo.err = jpeg_std_error(&jerr);
      jpeg_create_decompress(&cinfo);
      jpeg_mem_src(&cinfo, body.data(), static_cast<unsigned long>(body.size()));
      jpeg_read_header(&cinfo, TRUE);
      jpeg_start_decompress(&cinfo);
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
      }
      jpeg_finish_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
      benchmark::DoNotOptimize(row.data());
    }
    report(state, body.size());
  }

  int registerAll() {
    namespace enc = zortest::encoding;
    benchmark::RegisterBenchmark("Raw", decode, enc::Raw);
    benchmark::RegisterBenchmark("Raw/floor_memcpy", floorMemcpy);
    benchmark::RegisterBenchmark("CopyRect", copyRect);
    benchmark::RegisterBenchmark("CopyRect/floor_memmove", floorMemmove);
    benchmark::RegisterBenchmark("RRE", decode, enc::RRE);
    benchmark::RegisterBenchmark("Hextile", decode, enc::Hextile);
    benchmark::RegisterBenchmark("Zlib", decode, enc::Zlib);
    benchmark::RegisterBenchmark("Zlib/floor_inflate", floorInflate, enc::Zlib);
    benchmark::RegisterBenchmark("TRLE", decode, enc::TRLE);
    benchmark::RegisterBenchmark("ZRLE", decode, enc::ZRLE);
    benchmark::RegisterBenchmark("ZRLE/floor_inflate", floorInflate, enc::ZRLE);
    benchmark::RegisterBenchmark("JPEG", decode, enc::JPEG);
    benchmark::RegisterBenchmark("JPEG/floor_libjpeg", floorLibjpeg);
    benchmark::RegisterBenchmark("JRLE", decode, enc::JRLE);
    return 0;
  }

  int registered = registerAll();

}

BENCHMARK_MAIN();
