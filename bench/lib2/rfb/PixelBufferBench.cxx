// Fill, copy and compositing speed on a 1920 x 1080 framebuffer, beside a
// plain memcpy of the same bytes. Arguments: rectangle width and height;
// items_per_second is pixels per second (M/s = MPixel/s).

#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/PixelOp.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using rfb::ManagedPixelBuffer;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;

namespace {

  const int frameWidth = 1920, frameHeight = 1080;

  // Rectangles of the benchmark's size tiled over the frame, so that every
  // iteration touches fresh memory as a decoder does.
  std::vector<Rect> tiles(const benchmark::State& state) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<Rect> rects;
    // Only whole tiles are kept. 64 x 64 gives 30 columns and 16 rows, 480 tiles, leaving the
    // bottom 56 rows of the frame unused; 256 x 256 gives 7 by 4. The size must be positive and
    // fit the frame: with an empty list the remainder in overTiles would divide by zero.
    for (int y = 0; y + h <= frameHeight; y += h)
      for (int x = 0; x + w <= frameWidth; x += w) rects.push_back(Rect(x, y, x + w, y + h));
    return rects;
  }

  void report(benchmark::State& state, int bytesPerPixel) {
    // iterations() is a 64-bit count and comes first, so the whole product is computed in 64 bits.
    int64_t pixels = state.iterations() * state.range(0) * state.range(1);
    state.SetItemsProcessed(pixels);
    state.SetBytesProcessed(pixels * bytesPerPixel);
  }

  ManagedPixelBuffer& frame() {
    // Built on the first call and then shared by the benchmarks that draw into it, so its pixels
    // carry over from one to the next.
    static ManagedPixelBuffer fb(PixelFormat::rgb888(), Point(frameWidth, frameHeight));
    return fb;
  }

  // Runs op once per iteration on the next tile, as op(tile, iteration).
  template <typename Op> void overTiles(benchmark::State& state, Op op) {
    std::vector<Rect> rects = tiles(state);
    size_t i = 0;
    for (auto _ : state) {
      // The index wraps round, so after the last tile the first is used again. A full-frame size
      // has a single tile, which each iteration reuses.
      op(rects[i % rects.size()], i);
      i++;
      benchmark::ClobberMemory();
    }
    // Four bytes per pixel are counted for each benchmark, also where the source is 565 with two
    // bytes per pixel.
    report(state, 4);
  }

  void BM_Memcpy(benchmark::State& state) {
    size_t rowBytes = static_cast<size_t>(state.range(0)) * 4;
    std::vector<uint8_t> src(static_cast<size_t>(frameWidth) * frameHeight * 4, 1);
    std::vector<uint8_t> dst(src.size());
    overTiles(state, [&](const Rect& r, size_t) {
      for (int y = r.tl.y; y < r.br.y; y++) {
        // Both buffers are laid out as whole frames, so the copy strides over memory as a
        // framebuffer does. Row 1 of a tile at x = 64 starts at (1920 + 64) * 4 = 7936.
        size_t offset = (static_cast<size_t>(y) * frameWidth + r.tl.x) * 4;
        memcpy(dst.data() + offset, src.data() + offset, rowBytes);
      }
    });
  }

  void BM_FillRect(benchmark::State& state) {
    ManagedPixelBuffer& fb = frame();
    // The iteration number is the colour, so a tile is filled with a new value when its turn comes
    // again.
    overTiles(state, [&](const Rect& r, size_t i) { fb.fillRect(r, static_cast<uint32_t>(i)); });
  }

  void BM_ImageRect(benchmark::State& state) {
    ManagedPixelBuffer& fb = frame();
    std::vector<uint32_t> pixels(static_cast<size_t>(state.range(0)) * state.range(1), 0x123456);
    overTiles(state, [&](const Rect& r, size_t) { fb.imageRect(r, pixels.data()); });
  }

  void BM_CopyRect(benchmark::State& state) {
    ManagedPixelBuffer& fb = frame();
    // Scrolling down by one row: the overlapping bottom-up direction.
    overTiles(state, [&](const Rect& r, size_t) { fb.copyRect(r, Point(0, 1)); });
  }

  void compositeBench(benchmark::State& state, const PixelFormat& srcFormat, rfb::PixelOp op) {
    ManagedPixelBuffer& fb = frame();
    // The source is one tile in size and is read from its origin each time; only the destination
    // moves over the frame.
    ManagedPixelBuffer src(srcFormat, Point(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    // In argb8888 the top byte 0x80 is an alpha of 128 out of 255, so the over operator has to
    // blend instead of just copying or skipping pixels.
    src.fillRect(src.getRect(), 0x80402010);
    overTiles(state, [&](const Rect& r, size_t) { src.applyPixelOp(Point(0, 0), &fb, r, op); });
  }

  void BM_CompositeOver(benchmark::State& state) {
    compositeBench(state, PixelFormat::argb8888(), rfb::pixelOpOver);
  }

  void BM_ConvertCopy565(benchmark::State& state) {
    compositeBench(state, PixelFormat::rgb565(), rfb::pixelOpCopy);
  }

  void BM_SameFormatCopy(benchmark::State& state) {
    compositeBench(state, PixelFormat::rgb888(), rfb::pixelOpCopy);
  }

  // Shared by the registrations below, so that the operations and the memcpy baseline run on the
  // same three sizes.
  void sizes(benchmark::internal::Benchmark* b) {
    b->Args({64, 64})->Args({256, 256})->Args({frameWidth, frameHeight});
  }

}

BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_FillRect)->Apply(sizes);
BENCHMARK(BM_ImageRect)->Apply(sizes);
BENCHMARK(BM_CopyRect)->Apply(sizes);
BENCHMARK(BM_SameFormatCopy)->Apply(sizes);
BENCHMARK(BM_ConvertCopy565)->Apply(sizes);
BENCHMARK(BM_CompositeOver)->Apply(sizes);

BENCHMARK_MAIN();
