// What the line-speed probe rounds cost someone typing on a slow line: the
// built zorviewer as its own process on a private Xvfb, across a line that
// carries the session's TCP connection end to end (tests/support/TcpLine),
// against zor-scripted-server echoing keys (--echo-keys: each key press
// draws a small box and answers the incremental request waiting, or the
// next one, with it). The desktop is a flat 640x480, its one-colour tiles
// in a fill encoding. Each typing cell presses a key on the viewer's
// window through XTest every 150-250 ms for ZOR_BENCH_SECONDS (150 by
// default), with automatic selection on ("auto", the default) and off
// ("fixed", AutoSelect=0), on 1000 kbit/s with a 30 ms round trip,
// 2000 kbit/s with 50 ms and 800 kbit/s with 50 ms (with
// ZOR_BENCH_BUCKET_KB=N, each behind a token bucket of N KB). A key's
// echo delay is taken at the server, from the key's arrival to the arrival
// of the viewer's next update request after the echo was written: the
// viewer asks again once it has drawn the echo, so that is the time from
// the key going out to its echo shown.
//   echo_median_ms, echo_p99_ms, echo_worst_ms   the echo delays
//   keys           keys echoed
//   probe_share    the bytes of answers to full requests while Raw led the
//                  viewer's encodings (line probes) after the first
//                  minute, as a share of what the line carries meanwhile
//   probe_kb_min   those bytes, KB a minute
//   pace_lost      whether the server or the line fell behind its own
//                  schedule (tests/support/Pacing.h)
// "still" cells type nothing, on 800 kbit/s with 50 ms, for
// ZOR_BENCH_STILL_SECONDS (420 by default): what the rounds cost a still
// screen. With ZOR_BENCH_LOGS=DIR each cell leaves the
// viewer's log (AutoSelector at debug level) and the server's record in
// DIR. Lines need root (tun devices, network namespaces). Run it from a
// release build:
//   build/release/bench/e2e/KeyEchoBench

#include <benchmark/benchmark.h>

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "bench/e2e/FlatDesktop.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Pacing.h"
#include "tests/support/TcpLine.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const desktopName = "scripted desktop";
// The first minute holds the first rounds, which any line pays once.
const int64_t settledUs = 60 * 1000000LL;

int fromEnvironment(const char* name, int otherwise)
{
  const char* n = std::getenv(name);
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}

struct Cell {
  int kbps;
  int roundTripMs;
  bool autoSelect;
  bool typing;

  std::string name() const
  {
    return std::string("KeyEcho/") + std::to_string(kbps) + "kbps_" + std::to_string(roundTripMs) + "ms/" +
           (autoSelect ? "auto" : "fixed") + (typing ? "/typing" : "/still");
  }
};

// One line of the server's stamped record.
struct Entry {
  std::string line;
  int64_t atUs = -1;
  bool starts(const char* kind) const { return line.compare(0, strlen(kind), kind) == 0; }
  bool has(const char* text) const { return line.find(text) != std::string::npos; }
  long field(const char* name) const
  {
    size_t at = line.find(std::string(" ") + name + "=");
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + strlen(name) + 2);
  }
};

std::vector<Entry> parse(const std::string& record)
{
  std::vector<Entry> entries;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    Entry e{line};
    size_t at = line.rfind(" at=");
    if (at != std::string::npos)
      e.atUs = std::atoll(line.c_str() + at + 4);
    entries.push_back(e);
  }
  // A message is recorded once the server has acted on it, after the notes
  // of what that wrote: the stamps, taken as each came, give the order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.atUs < b.atUs; });
  return entries;
}

struct Figures {
  std::vector<double> echoMs;
  double probeBytes = 0;
  double settledSeconds = 0;
};

// endUs: when the cell stopped typing (or looking at a still screen).
Figures measure(const std::vector<Entry>& record, int64_t endUs)
{
  Figures f;
  int64_t first = -1;
  for (const Entry& e : record)
    if (e.atUs >= 0 && first < 0) first = e.atUs;
  for (size_t i = 0; i < record.size(); i++) {
    const Entry& e = record[i];
    if (e.starts("UpdateSent") && e.has("kind=raw") && e.atUs - first >= settledUs && e.atUs <= endUs)
      f.probeBytes += static_cast<double>(e.field("bytes"));
    if (!e.starts("KeyEvent") || !e.has("down=1") || e.atUs > endUs)
      continue;
    size_t echo = i + 1;
    while (echo < record.size() && !(record[echo].starts("UpdateSent") && record[echo].has("kind=echo")))
      echo++;
    size_t next = echo + 1;
    while (next < record.size() && !record[next].starts("FramebufferUpdateRequest"))
      next++;
    // A key whose echo never came back counts as taking the whole rest.
    int64_t shown = next < record.size() ? record[next].atUs : endUs;
    f.echoMs.push_back((shown - e.atUs) / 1000.0);
  }
  f.settledSeconds = std::max<double>(0, (endUs - first - settledUs) / 1e6);
  return f;
}

double percentile(std::vector<double> v, double p)
{
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::max(1.0, std::ceil(p * static_cast<double>(v.size()))));
  return v[rank - 1];
}

void run(benchmark::State& state, Cell cell)
{
  // Rounds come up to a minute apart: a still screen needs several
  // minutes past the first for its share to settle.
  const int seconds = cell.typing ? fromEnvironment("ZOR_BENCH_SECONDS", 150)
                                  : fromEnvironment("ZOR_BENCH_STILL_SECONDS", 420);
  for (auto _ : state) {
    zortest::PaceLossWatch pace;
    zortest::TcpLine::Config line{cell.kbps, cell.roundTripMs};
    // ZOR_BENCH_BUCKET_KB: every line behind a shaper's token bucket of
    // that size, whose burst makes a round's first answer of the most
    // come fast.
    line.bucketBytes = static_cast<size_t>(fromEnvironment("ZOR_BENCH_BUCKET_KB", 0)) * 1024;
    zortest::TcpLine tcp(line);
    e2e::ServerProcess server({"--image", bench::flatDesktop(), "--encoding", "client", "--fill-solid", "--echo-keys"}, tcp);
    e2e::Viewer viewer(e2e::display(), {cell.autoSelect ? "AutoSelect=1" : "AutoSelect=0",
                                        "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    e2e::TestScreen screen(e2e::display());
    Window top = None;
    bool shown = e2e::pollUntil([&] {
      if (screen.findDesktopWindow(desktopName, bench::desktopWidth, bench::desktopHeight) == None) return false;
      for (Window w : screen.mappedTopLevels())
        if (screen.title(w).compare(0, strlen(desktopName), desktopName) == 0) top = w;
      return top != None;
    }, 60000);
    if (!shown) {
      state.SkipWithError("the viewer showed no desktop");
      return;
    }
    screen.focus(top);
    // The viewer's log fills its pipe within a minute of typing at debug
    // level; a viewer blocked writing it would stop the session.
    std::atomic<bool> typed{false};
    std::thread drain([&] {
      while (!typed) viewer.process.output();
    });
    std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<int> gap(150, 250);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    if (cell.typing) {
      for (Clock::time_point next = Clock::now(); next < end; next += std::chrono::milliseconds(gap(random))) {
        std::this_thread::sleep_until(next);
        screen.key(XK_a, true);
        screen.key(XK_a, false);
      }
    } else {
      std::this_thread::sleep_until(end);
    }
    const int64_t endUs =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    // The last keys' echoes come back within a few round trips of a probe.
    if (cell.typing) std::this_thread::sleep_for(std::chrono::seconds(5));
    typed = true;
    drain.join();
    std::string record = server.record();
    Figures f = measure(parse(record), endUs);
    const double lineBytes = cell.kbps * 125.0 * f.settledSeconds;
    state.counters["keys"] = static_cast<double>(f.echoMs.size());
    state.counters["echo_median_ms"] = percentile(f.echoMs, 0.5);
    state.counters["echo_p99_ms"] = percentile(f.echoMs, 0.99);
    state.counters["echo_worst_ms"] = percentile(f.echoMs, 1.0);
    state.counters["probe_share"] = lineBytes > 0 ? f.probeBytes / lineBytes : 0;
    state.counters["probe_kb_min"] = f.settledSeconds > 0 ? f.probeBytes / 1024 / (f.settledSeconds / 60) : 0;
    state.counters["pace_lost"] = pace.seen().count > 0;
    if (const char* logs = std::getenv("ZOR_BENCH_LOGS")) {
      std::string name = cell.name().substr(cell.name().find('/') + 1);
      std::replace(name.begin(), name.end(), '/', '_');
      std::ofstream(std::string(logs) + "/" + name + ".log")
        << viewer.process.output() << "\n--- server record\n" << record;
    }
  }
}

const bool registered = [] {
  std::string why;
  if (!zortest::TcpLine::available(&why)) return false;
  std::vector<Cell> all;
  for (bool autoSelect : {true, false}) {
    all.push_back({1000, 30, autoSelect, true});
    all.push_back({2000, 50, autoSelect, true});
    all.push_back({800, 50, autoSelect, true});
  }
  all.push_back({800, 50, true, false});
  for (const Cell& c : all)
    benchmark::RegisterBenchmark(c.name().c_str(), run, c)->Iterations(1)->Unit(benchmark::kSecond);
  return true;
}();

} // namespace

BENCHMARK_MAIN();
