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
// answer is wholly waiting on the socket when it is read. Servers of
// other kinds: "ticks" answers on its own refresh clock, later and later
// while the screen stays still (--refresh-ticks), "resize" changes the
// desktop's size as the session starts, "pause" sends its answers in
// bands with a pause to encode each (--rect-pause). "loaded" runs beside
// a spinning process on each core, "core" beside one on the viewer's own
// core; "raised" starts at 2 Mbit/s through the relay, and once the
// session has kept the colour level the line carries the given rate and
// the server sends its whole screen for every request. Each benchmark is
// 20 sessions:
//   full_colour  sessions that switched to full colour
//   probes       line-speed probes a session, on average
//   decided_s    the median seconds from the first update request (for
//                "raised", from the line's change) to the decision (full
//                colour, or the first incremental request of a session
//                that keeps the colour level); 0 when both came within one
//                look at the record, a few milliseconds
//   figure_rate  the median line-speed figure of the decision (the one
//                the viewer logs with it) over the line's rate; 0 on
//                loopback
//   pace_lost    sessions in which the server or the relay fell behind its
//                own schedule (tests/support/Pacing.h): they measured
//                some other line than the one named
// Run it from a release build:
//   build/release/bench/e2e/LineSpeedBench

#include <benchmark/benchmark.h>

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "tests/e2e/Process.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/Image.h"
#include "tests/support/LineRelay.h"
#include "tests/support/Pacing.h"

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
// A line-speed probe lists Raw alone, first, then asks for a strip from
// the top.
const std::string probe = "SetEncodings 0,";
const std::string fullRequest = "FramebufferUpdateRequest incremental=0";

enum class Desktop { Flat, Text, Photo };
enum class Path { Direct, Relay, Tunnel };

enum class Load { None, Cores, ViewersCore };

struct Line {
  int kbps; // 0: loopback as it is
  bool busy;
  Desktop desktop = Desktop::Flat;
  Path path = Path::Direct;
  int roundTripMs = 50;
  bool ticks = false;
  bool resize = false;
  int pauseMs = 0;
  Load load = Load::None;
  // Above 0: the line starts at 2 Mbit/s through the relay and carries
  // kbps once the session has kept the colour level.
  bool raised = false;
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
  // The figure logged with the decision, kbit/s (-1: none).
  long figure = -1;
};

// The last "line speed N kbit/s" the viewer logged.
long lastFigure(const std::string& log)
{
  const std::string mark = "(line speed ";
  size_t at = log.rfind(mark);
  return at == std::string::npos ? -1 : std::atol(log.c_str() + at + mark.size());
}

Outcome runSession(const Line& line)
{
  std::vector<std::string> options = {"--image", picture(line.desktop), "--encoding", "client"};
  if (line.desktop == Desktop::Flat)
    options.push_back("--fill-solid");
  if (line.desktop == Desktop::Text)
    options.push_back("--whole-screen-zrle");
  if (line.ticks)
    options.push_back("--refresh-ticks");
  if (line.resize)
    options.insert(options.end(), {"--resize-first", "600x400"});
  if (line.pauseMs > 0)
    options.insert(options.end(), {"--rect-pause", std::to_string(line.pauseMs)});
  if (line.raised)
    options.insert(options.end(), {"--answer", "every"});
  if (line.kbps > 0 && line.path == Path::Direct)
    options.insert(options.end(), {"--throttle", std::to_string(line.kbps), "--latency", std::to_string(line.roundTripMs)});
  e2e::ServerProcess server(options);
  std::unique_ptr<zortest::LineRelay> relay;
  if (line.path != Path::Direct)
    relay = std::make_unique<zortest::LineRelay>(std::stoi(server.port), line.raised ? 2000 : line.kbps,
                                                 line.roundTripMs, 10,
                                                 line.path == Path::Tunnel ? zortest::LineRelay::kTunnelPacket : 0);
  std::unique_ptr<zortest::BusyLoops> load;
  if (line.load == Load::Cores)
    load = std::make_unique<zortest::BusyLoops>(0);
  else if (line.load == Load::ViewersCore)
    load = std::make_unique<zortest::BusyLoops>(zortest::BusyLoops::OnCallersCore{});
  e2e::Viewer viewer(e2e::display(),
                     {"AutoSelect=1", "Log=*:stderr:30",
                      relay ? "127.0.0.1::" + std::to_string(relay->port()) : server.address()});
  // The viewer shares the spinning process's core; the bench goes on anywhere.
  if (load)
    load->releaseCaller();
  Outcome out;
  Clock::time_point start{}, decided{};
  bool stopped = false;
  bool raised = false;
  e2e::pollUntil([&] {
    std::string record = server.record();
    if (start == Clock::time_point{} && record.find("FramebufferUpdateRequest") != std::string::npos)
      start = Clock::now();
    // A session that took full colour before the line changed counts as
    // full colour, decided at once.
    if (line.raised && !raised && record.find("SetPixelFormat bpp=32") == std::string::npos) {
      if (record.find("incremental=1") == std::string::npos)
        return false;
      raised = true;
      relay->setKbps(line.kbps);
      start = Clock::now();
      return false;
    }
    size_t probed = record.find(probe);
    if (line.busy && !stopped && probed != std::string::npos && record.find(fullRequest, probed) != std::string::npos) {
      stopped = true;
      kill(viewer.process.pid, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(viewer.process.pid, SIGCONT);
    }
    out.fullColour = record.find("SetPixelFormat bpp=32") != std::string::npos;
    // A raised line is decided only by full colour (or the time-out).
    bool keptLevel = !line.raised && record.find("incremental=1") != std::string::npos;
    if (!out.fullColour && !keptLevel)
      return false;
    decided = Clock::now();
    out.probes = static_cast<long>(e2e::count(record, probe));
    return true;
  }, 60000);
  out.decidedSeconds = std::chrono::duration<double>(decided - start).count();
  out.figure = lastFigure(viewer.process.output());
  return out;
}

void decide(benchmark::State& state, Line line)
{
  for (auto _ : state) {
    int full = 0, paceLost = 0;
    long probes = 0;
    std::vector<double> times, ratios;
    for (int i = 0; i < sessions; i++) {
      zortest::PaceLossWatch pace;
      Outcome o = runSession(line);
      paceLost += pace.seen().count > 0;
      full += o.fullColour;
      probes += o.probes;
      times.push_back(o.decidedSeconds);
      ratios.push_back(line.kbps > 0 && o.figure >= 0 ? static_cast<double>(o.figure) / line.kbps : 0);
    }
    std::sort(times.begin(), times.end());
    std::sort(ratios.begin(), ratios.end());
    state.counters["full_colour"] = full;
    state.counters["probes"] = static_cast<double>(probes) / sessions;
    state.counters["decided_s"] = times[times.size() / 2];
    state.counters["figure_rate"] = ratios[ratios.size() / 2];
    state.counters["pace_lost"] = paceLost;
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
  // Servers on their own refresh clock: on loopback, also with a size
  // change as the session starts and beside a spinning process on each
  // core; behind slow lines by every path.
  for (Load load : {Load::None, Load::Cores})
    for (bool resize : {false, true})
      all.push_back({0, false, Desktop::Text, Path::Direct, 50, true, resize, 0, load});
  for (int kbps : {2000, 800})
    for (Path path : {Path::Direct, Path::Relay, Path::Tunnel})
      for (bool busy : {false, true}) all.push_back({kbps, busy, Desktop::Text, path, 50, true});
  // A busy desktop encoded band by band, beside a spinning process on the
  // viewer's core.
  all.push_back({8000, false, Desktop::Photo, Path::Direct, 5, false, false, 30, Load::ViewersCore});
  all.push_back({20000, false, Desktop::Photo, Path::Direct, 100, false, false, 30, Load::ViewersCore});
  all.push_back({20000, false, Desktop::Photo, Path::Relay, 50, false, false, 0, Load::None, true});
  for (const Line& l : all) {
    std::string name = std::string("LineSpeed/") +
                       (l.kbps ? std::to_string(l.kbps) + "kbps_" + std::to_string(l.roundTripMs) + "ms" : "loopback") +
                       (l.desktop == Desktop::Text ? "/text" : l.desktop == Desktop::Photo ? "/photo" : "") +
                       (l.path == Path::Relay ? "/relay" : l.path == Path::Tunnel ? "/tunnel" : "") +
                       (l.ticks ? "/ticks" : "") + (l.resize ? "/resize" : "") +
                       (l.pauseMs ? "/pause" + std::to_string(l.pauseMs) : "") +
                       (l.load == Load::Cores ? "/loaded" : l.load == Load::ViewersCore ? "/core" : "") +
                       (l.raised ? "/raised" : "") + (l.busy ? "/busy" : "");
    benchmark::RegisterBenchmark(name.c_str(), decide, l)->Iterations(1)->Unit(benchmark::kSecond);
  }
  return true;
}();

} // namespace

BENCHMARK_MAIN();
