// Putting a full 1920x1080 frame on a private Xvfb: straight from the
// shared XImage when the formats match, and through the pixel translator
// when they do not. Each iteration ends with a round trip, so the server's
// copy is counted too.
#include <benchmark/benchmark.h>

// The fixture's header (it brings gtest) before Xlib, whose None macro
// breaks gtest.
#include "tests/support/Xvfb.h"

#include "lib1/os/AppInfo.h"
#include "lib2/tx/TXImage.h"
#include "lib2/tx/TXUtil.h"

#include <memory>

namespace {

const int frameWidth = 1920, frameHeight = 1080;

Pixmap target()
{
  static std::unique_ptr<zortest::Xvfb> xvfb;
  static Pixmap pixmap = 0;
  if (!xvfb) {
    zortest::Xvfb::Options options;
    options.width = frameWidth;
    options.height = frameHeight;
    xvfb = std::make_unique<zortest::Xvfb>(options);
    os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
    openDisplay(xvfb->display().c_str());
    pixmap = XCreatePixmap(toolkitDisplay, DefaultRootWindow(toolkitDisplay), frameWidth,
                           frameHeight, DefaultDepth(toolkitDisplay, DefaultScreen(toolkitDisplay)));
  }
  return pixmap;
}

void putFrames(benchmark::State& state, const rfb::PixelFormat* logical)
{
  Pixmap pixmap = target();
  TXImage image(rfb::Point(frameWidth, frameHeight));
  if (logical)
    image.setPF(*logical);
  image.fillRect(rfb::Rect(0, 0, frameWidth / 2, frameHeight), 0x1234);
  state.SetLabel(image.isShared() ? "shared memory" : "plain XImage");
  for (auto _ : state) {
    image.put(pixmap, toolkitGC, image.getRect());
    XSync(toolkitDisplay, False);
  }
  state.SetItemsProcessed(state.iterations() * frameWidth * frameHeight);
}

void BM_PutNative(benchmark::State& state) { putFrames(state, nullptr); }
void BM_PutFrom565(benchmark::State& state) { putFrames(state, &rfb::PixelFormat::rgb565()); }
void BM_PutFromColourMap(benchmark::State& state) { putFrames(state, &rfb::PixelFormat::pal8()); }

BENCHMARK(BM_PutNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutFrom565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutFromColourMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
