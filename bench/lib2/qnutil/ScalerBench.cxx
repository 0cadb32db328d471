// Scaling a 1920 x 1080 framebuffer to a window, whole and in the 16-row
// strips a desktop window requests. Arguments: output width and height,
// strip height (0: whole). items_per_second counts output pixels
// (M/s = MPixel/s), source_pixels the source pixels a second.

#include "lib2/qnutil/Scaler.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;

namespace {

  const int frameWidth = 1920, frameHeight = 1080;

  // Random pixels, so that no run of equal colours helps.
  void fillRandom(rfb::ManagedPixelBuffer& fb) {
    int stride;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    // The fixed seed gives the same frame in each run, so results can be compared. The loop below
    // keeps the low 8 bits of each number.
    std::mt19937 gen(1);
    size_t n = fb.sizeBytes();
    for (size_t i = 0; i < n; i++) p[i] = static_cast<uint8_t>(gen());
  }

  void scale(benchmark::State& state, const PixelFormat& srcPF, const PixelFormat& dstPF) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    int strip = static_cast<int>(state.range(2));
    // Zero turns into one strip of the full height, so the loop below makes a single getImage
    // call.
    if (strip <= 0) strip = h;
    rfb::ManagedPixelBuffer fb(srcPF, Point(frameWidth, frameHeight));
    fillRandom(fb);
    qnutil::Scaler scaler;
    scaler.dstPF = dstPF;
    scaler.coords_.dstSz = Point(w, h);
    // The source, target size and format are set once, before timing; the loop measures getImage
    // alone.
    scaler.setSource(&fb, false);
    // Rows are packed without padding. At 1280 x 720 in a 16-bit format this is 1280 * 720 * 16 /
    // 8 = 1843200 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * dstPF.bpp / 8);
    for (auto _ : state) {
      for (int y = 0; y < h; y += strip) {
        uint8_t* row = out.data() + static_cast<size_t>(y) * w * dstPF.bpp / 8;
        // The last strip is cut off at h. With h = 810 and strips of 16, the one at y = 800 has
        // just 10 rows; without the limit it would run past the end of out.
        scaler.getImage(row, Rect(0, y, w, std::min(y + strip, h)), w);
      }
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
    // The whole source frame counts once per iteration, 2073600 pixels, whatever the output size
    // or strip height. This lets runs with different window sizes be compared by source work.
    state.counters["source_pixels"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * frameWidth * frameHeight,
      benchmark::Counter::kIsRate);
  }

  void BM_ScaleRgb888(benchmark::State& state) {
    scale(state, PixelFormat::rgb888(), PixelFormat::rgb888());
  }
  void BM_ScaleRgb565(benchmark::State& state) {
    scale(state, PixelFormat::rgb565(), PixelFormat::rgb565());
  }
  void BM_ScaleRgb565ToRgb888(benchmark::State& state) {
    scale(state, PixelFormat::rgb565(), PixelFormat::rgb888());
  }

}

BENCHMARK(BM_ScaleRgb888)
  ->Args({1440, 810, 0})->Args({960, 540, 0})->Args({1440, 810, 16})->Args({960, 540, 16})
  ->Args({1280, 720, 0})->Args({2560, 1440, 0})->Args({1280, 720, 16})->Args({2560, 1440, 16})
  ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleRgb565)->Args({1280, 720, 0})->Args({2560, 1440, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleRgb565ToRgb888)
  ->Args({1280, 720, 0})->Args({2560, 1440, 0})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
