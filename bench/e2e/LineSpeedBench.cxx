// The line-speed decision end to end: the built zorviewer as its own
// process on a private Xvfb against zor-scripted-server, on loopback or
// across a line that carries the session's TCP connection end to end
// (tests/support/TcpLine: the kernel's own initial window, slow start and
// restart after idle). The desktop is a flat 640x480, its one-colour tiles
// in a fill encoding (as independent servers send them). Lines: 8, 20 and
// 100 Mbit/s with round trips of 5, 20, 50 and 100 ms, where the viewer
// should take full colour, and 4 Mbit/s with 5, 50 and 100 ms, and 8, 20
// and 100 Mbit/s with 20 ms behind a relay on the viewer's machine that
// leaves Nagle's algorithm on ("nagle"); 800 kbit/s and 2 Mbit/s with 5,
// 50 and 100 ms, a 2 Mbit/s token bucket of 64 KB with 50 ms
// ("bucket64k"), token buckets of 800 kbit/s and 2 Mbit/s with bursts of
// 128 and 256 KB and 5, 50 and 100 ms, and 2 Mbit/s behind the relay,
// where it should keep the colour level (bursts of 512 KB and 1 MB, with
// 50 ms, show what a larger burst gets). Servers: "atonce" answers each request at
// once; "ticks" on its own tick, each answer in one write, later while the
// screen stays still (--one-write-ticks); "defer" 20-40 ms after each
// request, or 100-300 ms after a pause (--defer-answers). Fast lines have
// the at-once and deferring servers, slow lines and loopback all three;
// on loopback also "loaded", beside a spinning process on each core. Each
// benchmark is 20 sessions (ZOR_BENCH_SESSIONS for another number):
//   full_colour  sessions whose decision was full colour
//   late_full    sessions that kept the colour level but took full colour
//                later, in a later round of probes: on fast lines and
//                loopback within 3 s after that was seen; on slow ones
//                within the hold, 30 s (ZOR_BENCH_HOLD_S for another)
//   probes       line-speed probes a session up to the decision, on
//                average
//   decided_s    the median seconds from the first update request to the
//                decision: full colour, or in a session that keeps the
//                colour level its last request, an incremental one, once
//                a second has passed without another (the end of the
//                viewer's first round of probes; for late_full sessions
//                the later full colour); 0 when both came within one look
//                at the record, a few milliseconds; 60 when none came
//                within a minute
//   figure_rate  the median line-speed figure of the decision (the one
//                the viewer logs with it) over the line's rate; 0 on
//                loopback and when the viewer logged none
//   pace_lost    sessions in which the server or the line fell behind its
//                own schedule (tests/support/Pacing.h): they measured
//                some other line than the one named
// Lines need root (tun devices, network namespaces); without, only the
// loopback cells run. ZOR_BENCH_VIEWER runs another viewer program (an
// older build, to compare) against this build's server; with
// ZOR_BENCH_LOGS=DIR each session whose decision went against its line
// leaves the viewer's log, AutoSelector at debug level, in DIR. Run it
// from a release build:
//   build/release/bench/e2e/LineSpeedBench

#include <benchmark/benchmark.h>

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "bench/e2e/FlatDesktop.h"
#include "tests/e2e/Process.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/Pacing.h"
#include "tests/support/TcpLine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int decisionTimeoutMs = 60000;
const int laterLookMs = 3000;
const auto keptQuiet = std::chrono::milliseconds(1000);
// A line-speed probe lists Raw alone, first, then asks for a strip from
// the top.
const std::string probe = "SetEncodings 0,";
const std::string fullColour = "SetPixelFormat bpp=32";

int fromEnvironment(const char* name, int otherwise)
{
  const char* n = std::getenv(name);
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}

enum class Server { AtOnce, Ticks, Defer };

struct Line {
  int kbps; // 0: loopback
  int roundTripMs;
  Server server;
  size_t bucketBytes = 0;
  bool loaded = false;
  bool nagle = false;

  bool fast() const { return kbps == 0 || kbps >= 4000; }
  std::string name() const
  {
    std::string n = "LineSpeed/";
    n += kbps ? std::to_string(kbps) + "kbps_" + std::to_string(roundTripMs) + "ms" : "loopback";
    if (bucketBytes) n += "/bucket" + std::to_string(bucketBytes / 1024) + "k";
    if (nagle) n += "/nagle";
    n += server == Server::Ticks ? "/ticks" : server == Server::Defer ? "/defer" : "/atonce";
    if (loaded) n += "/loaded";
    return n;
  }
};

struct Outcome {
  bool fullColour = false;
  bool lateFull = false;
  long probes = 0;
  double decidedSeconds = decisionTimeoutMs / 1000.0;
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

Outcome runSession(const Line& line, int session)
{
  std::vector<std::string> options = {"--image", bench::flatDesktop(), "--encoding", "client", "--fill-solid"};
  if (line.server == Server::Ticks)
    options.push_back("--one-write-ticks");
  else if (line.server == Server::Defer)
    options.push_back("--defer-answers");
  std::unique_ptr<zortest::TcpLine> tcp;
  std::unique_ptr<e2e::ServerProcess> server;
  if (line.kbps > 0) {
    zortest::TcpLine::Config config{line.kbps, line.roundTripMs};
    config.bucketBytes = line.bucketBytes;
    config.tunnel = config.tunnelNagle = line.nagle;
    tcp = std::make_unique<zortest::TcpLine>(config);
    server = std::make_unique<e2e::ServerProcess>(options, *tcp);
  } else {
    server = std::make_unique<e2e::ServerProcess>(options);
  }
  std::unique_ptr<zortest::BusyLoops> load;
  if (line.loaded)
    load = std::make_unique<zortest::BusyLoops>(0);
  e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server->address()});
  Outcome out;
  Clock::time_point start{}, changed{};
  std::string record;
  bool decided = e2e::pollUntil([&] {
    std::string now = server->record();
    if (now != record) {
      record = now;
      changed = Clock::now();
    }
    if (start == Clock::time_point{} && record.find("FramebufferUpdateRequest") != std::string::npos)
      start = changed;
    out.fullColour = record.find(fullColour) != std::string::npos;
    if (!out.fullColour) {
      // Incremental requests come between a round's probes too: the level
      // is kept once the viewer has asked for nothing else for a while.
      size_t last = record.rfind("FramebufferUpdateRequest");
      if (last == std::string::npos || record.find("incremental=1", last) == std::string::npos ||
          record.find('\n', last) + 1 != record.size() || Clock::now() - changed < keptQuiet)
        return false;
    }
    out.decidedSeconds = std::chrono::duration<double>(changed - start).count();
    out.probes = static_cast<long>(e2e::count(record, probe));
    return true;
  }, decisionTimeoutMs);
  out.figure = lastFigure(viewer.process.output());
  // A fast line's first round can meet answers held back; a later round
  // may still find it. A slow one must keep the level in later rounds.
  if (decided && !out.fullColour) {
    out.lateFull = e2e::pollUntil([&] { return server->record().find(fullColour) != std::string::npos; },
                                  line.fast() ? laterLookMs : fromEnvironment("ZOR_BENCH_HOLD_S", 30) * 1000);
    if (out.lateFull) out.decidedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  const char* logs = std::getenv("ZOR_BENCH_LOGS");
  if (logs && (!decided || (out.fullColour || out.lateFull) != line.fast())) {
    std::string name = line.name().substr(line.name().find('/') + 1);
    std::replace(name.begin(), name.end(), '/', '_');
    std::ofstream(std::string(logs) + "/" + name + "_" + std::to_string(session) + ".log")
      << viewer.process.output() << "\n--- server record\n" << server->record();
  }
  return out;
}

void decide(benchmark::State& state, Line line)
{
  const int count = fromEnvironment("ZOR_BENCH_SESSIONS", 20);
  for (auto _ : state) {
    int full = 0, lateFull = 0, paceLost = 0;
    long probes = 0;
    std::vector<double> times, ratios;
    for (int i = 0; i < count; i++) {
      zortest::PaceLossWatch pace;
      Outcome o = runSession(line, i);
      paceLost += pace.seen().count > 0;
      full += o.fullColour;
      lateFull += o.lateFull;
      probes += o.probes;
      times.push_back(o.decidedSeconds);
      ratios.push_back(line.kbps > 0 && o.figure >= 0 ? static_cast<double>(o.figure) / line.kbps : 0);
    }
    std::sort(times.begin(), times.end());
    std::sort(ratios.begin(), ratios.end());
    state.counters["full_colour"] = full;
    state.counters["late_full"] = lateFull;
    state.counters["probes"] = static_cast<double>(probes) / count;
    state.counters["decided_s"] = times[times.size() / 2];
    state.counters["figure_rate"] = ratios[ratios.size() / 2];
    state.counters["pace_lost"] = paceLost;
  }
}

const bool registered = [] {
  if (const char* viewer = std::getenv("ZOR_BENCH_VIEWER"))
    e2e::setViewerProgram(viewer);
  std::vector<Line> all;
  for (bool loaded : {false, true})
    for (Server s : {Server::AtOnce, Server::Ticks, Server::Defer}) all.push_back({0, 0, s, 0, loaded});
  std::string why;
  if (zortest::TcpLine::available(&why)) {
    for (int kbps : {8000, 20000, 100000})
      for (int ms : {5, 20, 50, 100})
        for (Server s : {Server::AtOnce, Server::Defer}) all.push_back({kbps, ms, s});
    for (int kbps : {800, 2000})
      for (int ms : {5, 50, 100})
        for (Server s : {Server::AtOnce, Server::Ticks, Server::Defer}) all.push_back({kbps, ms, s});
    for (Server s : {Server::AtOnce, Server::Ticks, Server::Defer}) all.push_back({2000, 50, s, 65536});
    for (int ms : {5, 50, 100})
      for (Server s : {Server::AtOnce, Server::Defer}) all.push_back({4000, ms, s});
    for (int kbps : {8000, 20000, 100000}) all.push_back({kbps, 20, Server::AtOnce, 0, false, true});
    all.push_back({2000, 50, Server::AtOnce, 0, false, true});
    for (int kbps : {800, 2000})
      for (size_t burst : {131072, 262144})
        for (int ms : {5, 50, 100}) all.push_back({kbps, ms, Server::AtOnce, burst});
    for (size_t burst : {524288, 1048576}) all.push_back({2000, 50, Server::AtOnce, burst});
  }
  for (const Line& l : all)
    benchmark::RegisterBenchmark(l.name().c_str(), decide, l)->Iterations(1)->Unit(benchmark::kSecond);
  return true;
}();

} // namespace

BENCHMARK_MAIN();
