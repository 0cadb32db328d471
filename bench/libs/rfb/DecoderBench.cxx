// Decoding speed of every rectangle encoding on one 1920 x 1080 frame of
// mixed desktop content (text, flat areas, a gradient and a photo-like
// area), encoded by the scripted server's encoders, beside the floor on the
// same data: memcpy of the frame for Raw, inflate alone (zlib's and ISA-L's)
// for Zlib and ZRLE, libjpeg's decompression alone for JPEG, memmove for
// CopyRect. The inflating decoders run with each engine built in
// (engine:zlib, engine:isal); ZRLE/tiles_only decodes the inflated tiles
// alone. items_per_second is pixels per second (M/s = MPixel/s).

#include "lib1/rdr/Inflater.h"
#include "lib1/rdr/MemInStream.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/Decoder.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/TRLEDecoder.h"
#include "tests/support/EncoderSet.h"
#include "tests/support/Encodings.h"
#include "tests/support/ZlibEncoder.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

  const int frameWidth = 1920, frameHeight = 1080;
  const int64_t framePixels = int64_t(frameWidth) * frameHeight;

  const zortest::Image& frame() {
    static zortest::Image image = zortest::Image::desktop(frameWidth, frameHeight);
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

  // Inflates a body, its length field skipped, in pieces of 64 KiB; keeps
  // the inflated bytes when asked to.
  void inflateBody(const zortest::Bytes& body, rdr::InflateEngine engine,
                   zortest::Bytes* kept = nullptr) {
    static std::vector<uint8_t> out(1 << 16);
    rdr::Inflater inflater(false, engine);
    const uint8_t* in = body.data() + 4;
    size_t inLen = body.size() - 4;
    for (;;) {
      uint8_t* next = out.data();
      size_t room = out.size();
      inflater.inflate(in, inLen, next, room);
      if (room == out.size()) break;
      if (kept) kept->insert(kept->end(), out.data(), next);
      benchmark::DoNotOptimize(out.data());
    }
  }

  void floorInflate(benchmark::State& state, int encoding, rdr::InflateEngine engine) {
    const zortest::Bytes& body = encoded(encoding);
    for (auto _ : state) inflateBody(body, engine);
    report(state, body.size());
  }

  // A decoder with an engine chosen for its streams.
  void decodeWith(benchmark::State& state, int encoding, rdr::InflateEngine engine) {
    rdr::InflateEngine before = rdr::Inflater::setDefaultEngine(engine);
    decode(state, encoding);
    rdr::Inflater::setDefaultEngine(before);
  }

  // ZRLE's tiles from their inflated bytes: the decoding ZRLE adds to
  // inflate.
  void zrleTiles(benchmark::State& state) {
    zortest::Bytes tiles;
    inflateBody(encoded(zortest::encoding::ZRLE), rdr::InflateEngine::Zlib, &tiles);
    static Target target;
    rfb::Rect r(0, 0, frameWidth, frameHeight);
    for (auto _ : state) {
      rfb::DecoderBuffer buffer;
      rfb::TRLEDecoder decoder(&buffer, 64);
      rdr::MemInStream is(tiles.data(), tiles.size());
      decoder.readRect(r, &is, &target, pixelFormat);
      benchmark::ClobberMemory();
    }
    report(state, tiles.size());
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
    const rdr::InflateEngine zlib = rdr::InflateEngine::Zlib, isal = rdr::InflateEngine::Isal;
    bool withIsal = rdr::Inflater::isalBuilt();
    for (int e : {enc::Zlib, enc::ZRLE}) {
      std::string name = e == enc::Zlib ? "Zlib" : "ZRLE";
      benchmark::RegisterBenchmark((name + "/engine:zlib").c_str(), decodeWith, e, zlib);
      if (withIsal) benchmark::RegisterBenchmark((name + "/engine:isal").c_str(), decodeWith, e, isal);
      benchmark::RegisterBenchmark((name + "/floor_inflate_zlib").c_str(), floorInflate, e, zlib);
      if (withIsal)
        benchmark::RegisterBenchmark((name + "/floor_inflate_isal").c_str(), floorInflate, e, isal);
      if (e == enc::Zlib) benchmark::RegisterBenchmark("TRLE", decode, enc::TRLE);
    }
    benchmark::RegisterBenchmark("ZRLE/tiles_only", zrleTiles);
    benchmark::RegisterBenchmark("JPEG", decode, enc::JPEG);
    benchmark::RegisterBenchmark("JPEG/floor_libjpeg", floorLibjpeg);
    benchmark::RegisterBenchmark("JRLE/engine:zlib", decodeWith, enc::JRLE, zlib);
    if (withIsal) benchmark::RegisterBenchmark("JRLE/engine:isal", decodeWith, enc::JRLE, isal);
    return 0;
  }

  int registered = registerAll();

}

BENCHMARK_MAIN();
