// Full-window updates of a 1920x1080 desktop through the session's damage
// path (one damaged rectangle, the flush, the window's draw) onto a window
// of a private Xvfb, unscaled and scaled. Each iteration ends with a round
// trip, so the server's copy is counted too; frames per second are the
// items per second of wall time.
#include <benchmark/benchmark.h>

// The fixture's header (it brings gtest) before Xlib, whose None macro
// breaks gtest.
#include "tests/support/Xvfb.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/tx/CDesktopX11.h"

#include <memory>

namespace {

const int desktopWidth = 1920, desktopHeight = 1080;

struct Viewer {
  Viewer() {
    zortest::Xvfb::Options options;
    options.width = desktopWidth;
    options.height = desktopHeight;
    xvfb = std::make_unique<zortest::Xvfb>(options);
    os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
    openDisplay(xvfb->display().c_str());
    timers = std::make_unique<plat::TimerManager>();
    desktop = std::make_unique<vwr::CDesktopX11>();
    session = std::make_unique<vwr::CSession>(nullptr, desktop.get(), nullptr);
    session->setDesktopSize(nullptr, rfb::Point(desktopWidth, desktopHeight));
    session->applyDesktopSize();
    desktop->show();
    XSync(toolkitDisplay, False);
    handleXEvents();
  }
  std::unique_ptr<zortest::Xvfb> xvfb;
  std::unique_ptr<plat::TimerManager> timers;
  std::unique_ptr<vwr::CDesktopX11> desktop;
  std::unique_ptr<vwr::CSession> session;
};

Viewer& viewer()
{
  static Viewer v;
  return v;
}

void fullUpdates(benchmark::State& state, const char* scaling)
{
  Viewer& v = viewer();
  v.session->options.scaling.setParam(scaling, 50);
  v.session->applyOptions();
  rfb::Rect whole(0, 0, desktopWidth, desktopHeight);
  v.session->renderBuffer->fillRect(rfb::Rect(0, 0, desktopWidth / 2, desktopHeight), 0x123456);
  rfb::Point shown = v.desktop->scaledSize();
  state.SetLabel(std::to_string(shown.x) + "x" + std::to_string(shown.y) +
                 (v.desktop->image.isShared() ? ", shared memory" : ", plain XImage"));
  for (auto _ : state) {
    v.session->rectDamaged(whole);
    v.session->flushDamage();
    XSync(toolkitDisplay, False);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

void BM_Unscaled(benchmark::State& state) { fullUpdates(state, "None"); }
void BM_Scaled75(benchmark::State& state) { fullUpdates(state, "75%"); }
void BM_Scaled50(benchmark::State& state) { fullUpdates(state, "50%"); }

BENCHMARK(BM_Unscaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scaled75)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scaled50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
