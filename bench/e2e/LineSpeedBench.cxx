// The line-speed decision end to end: the built zorviewer as its own
// process on a private Xvfb against zor-scripted-server, over lines the
// server paces (its --throttle and --latency) or, "relay", through an
// application-level relay in this process that carries what the server
// sends at the line's rate and round trip and hands it over in bursts of
// 10 ms, or "tunnel", each packet of up to 32 KB whole once it has crossed
// (tests/support/LineRelay). The desktop is 640x480: flat, its
// one-colour tiles in a fill encoding (as independent servers send them);
// "text", a still text screen that the server sends whole in ZRLE for
// every request, the probe too (its --whole-screen-zrle); or "photo", a
// busy photo-like one. In the "busy" runs the viewer is stopped for
// 300 ms as soon as the server has recorded its first line-speed probe,
// as a viewer busy with its own start-up would be, so that the probe's
// answer is wholly waiting on the socket when it is read. Each benchmark
// is 20 sessions:
//   full_colour  sessions that switched to full colour
//   probes       line-speed probes a session, on average
//   decided_s    the median seconds from the first update request to the
//                decision (full colour, or the first incremental request
//                of a session that keeps the colour level); 0 when both
//                came within one look at the record, a few milliseconds
// Run it from a release build:
//   build/release/bench/e2e/LineSpeedBench

#include <benchmark/benchmark.h>

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/LineRelay.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int sessions = 20;
const int width = 640, height = 480;
// About 16 KB of 8-bit pixels from the top.
const std::string probe = "FramebufferUpdateRequest incremental=0 x=0 y=0 w=640 h=26 ";

enum class Desktop { Flat, Text, Photo };
enum class Path { Direct, Relay, Tunnel };

struct Line {
  int kbps; // 0: loopback as it is
  bool busy;
  Desktop desktop = Desktop::Flat;
  Path path = Path::Direct;
  int roundTripMs = 50;
};

const std::string& picture(Desktop desktop)
{
  static zortest::ScratchDir dir("zorBenchLineSpeed");
  static const std::string flat = [] {
    zortest::Image image(width, height, {32, 128, 64, 255});
    image.fill({30, 96, 150, 52}, {12, 12, 12, 255});
    image.savePpm(dir.at("flat.ppm"));
    return dir.at("flat.ppm");
  }();
  static const std::string text = [] {
    zortest::Image::textScreen(width, height).savePpm(dir.at("text.ppm"));
    return dir.at("text.ppm");
  }();
  static const std::string photo = [] {
    zortest::Image::photo(width, height).savePpm(dir.at("photo.ppm"));
    return dir.at("photo.ppm");
  }();
  return desktop == Desktop::Text ? text : desktop == Desktop::Photo ? photo : flat;
}

struct Outcome {
  bool fullColour = false;
  long probes = 0;
  double decidedSeconds = 0;
};

Outcome runSession(const Line& line)
{
  std::vector<std::string> options = {"--image", picture(line.desktop), "--encoding", "client"};
  if (line.desktop == Desktop::Flat)
    options.push_back("--fill-solid");
  if (line.desktop == Desktop::Text)
    options.push_back("--whole-screen-zrle");
  if (line.kbps > 0 && line.path == Path::Direct)
    options.insert(options.end(), {"--throttle", std::to_string(line.kbps), "--latency", std::to_string(line.roundTripMs)});
  e2e::ServerProcess server(options);
  std::unique_ptr<zortest::LineRelay> relay;
  if (line.path != Path::Direct)
    relay = std::make_unique<zortest::LineRelay>(std::stoi(server.port), line.kbps, line.roundTripMs, 10,
                                                 line.path == Path::Tunnel ? zortest::LineRelay::kTunnelPacket : 0);
  e2e::Viewer viewer(e2e::display(),
                     {"AutoSelect=1", "Log=*:stderr:30",
                      relay ? "127.0.0.1::" + std::to_string(relay->port()) : server.address()});
  Outcome out;
  Clock::time_point start{}, decided{};
  bool stopped = false;
  e2e::pollUntil([&] {
    std::string record = server.record();
    if (start == Clock::time_point{} && record.find("FramebufferUpdateRequest") != std::string::npos)
      start = Clock::now();
    if (line.busy && !stopped && record.find(probe) != std::string::npos) {
      stopped = true;
      kill(viewer.process.pid, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(viewer.process.pid, SIGCONT);
    }
    out.fullColour = record.find("SetPixelFormat bpp=32") != std::string::npos;
    if (!out.fullColour && record.find("incremental=1") == std::string::npos)
      return false;
    decided = Clock::now();
    out.probes = static_cast<long>(e2e::count(record, probe));
    return true;
  }, 60000);
  out.decidedSeconds = std::chrono::duration<double>(decided - start).count();
  return out;
}

void decide(benchmark::State& state, Line line)
{
  for (auto _ : state) {
    int full = 0;
    long probes = 0;
    std::vector<double> times;
    for (int i = 0; i < sessions; i++) {
      Outcome o = runSession(line);
      full += o.fullColour;
      probes += o.probes;
      times.push_back(o.decidedSeconds);
    }
    std::sort(times.begin(), times.end());
    state.counters["full_colour"] = full;
    state.counters["probes"] = static_cast<double>(probes) / sessions;
    state.counters["decided_s"] = times[times.size() / 2];
  }
}

const bool registered = [] {
  const Line lines[] = {
    {0, false}, {0, true}, {20000, false}, {20000, true}, {2000, false}, {2000, true}, {800, false},
    {800, true}, {256, false},
    {0, false, Desktop::Text}, {0, true, Desktop::Text},
    {8000, false, Desktop::Photo, Path::Direct, 5}, {20000, false, Desktop::Photo},
  };
  std::vector<Line> all(std::begin(lines), std::end(lines));
  for (Path path : {Path::Relay, Path::Tunnel})
    for (int kbps : {20000, 100000, 2000, 800})
      for (bool busy : {false, true}) all.push_back({kbps, busy, Desktop::Flat, path});
  for (const Line& l : all) {
    std::string name = std::string("LineSpeed/") +
                       (l.kbps ? std::to_string(l.kbps) + "kbps_" + std::to_string(l.roundTripMs) + "ms" : "loopback") +
                       (l.desktop == Desktop::Text ? "/text" : l.desktop == Desktop::Photo ? "/photo" : "") +
                       (l.path == Path::Relay ? "/relay" : l.path == Path::Tunnel ? "/tunnel" : "") +
                       (l.busy ? "/busy" : "");
    benchmark::RegisterBenchmark(name.c_str(), decide, l)->Iterations(1)->Unit(benchmark::kSecond);
  }
  return true;
}();

} // namespace

BENCHMARK_MAIN();
