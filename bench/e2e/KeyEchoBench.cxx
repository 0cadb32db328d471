// What the line-speed probe rounds cost someone typing on a slow path: the
// built zorviewer as its own process on a private Xvfb, across a line that
// carries the session's TCP connection end to end (tests/support/TcpLine,
// a 50 ms round trip), against zor-scripted-server echoing keys
// (--echo-keys: each key press draws a small box and answers the
// incremental request waiting, or the next one, with it). The desktop is
// a flat 640x480, its one-colour tiles in a fill encoding. Each typing
// cell presses a key on the viewer's window through XTest every 150-250 ms
// for ZOR_BENCH_SECONDS (600 by default), at the same times in every cell
// (a fixed seed), with automatic selection on ("auto", the default) and
// off ("fixed", AutoSelect=0). The paths, each at the rates named in the
// cell:
//   direct          the line alone
//   bucketNk        behind a shaper's token bucket of N KB, whose burst
//                   makes a round's first answers come fast
//   ssh             through a real SSH forward: sshd beside the server,
//                   `ssh -N -L` beside the viewer (tests/support/SshForward;
//                   skipped where openssh-server is missing)
//   sshlike         through the line's tunnel delivering the server's bytes
//                   in lumps as such a forward does (LoopbackTunnel's lumps)
//   nagle           through a local relay that leaves Nagle's algorithm on
//   socks5, http    the viewer set to reach the server through a SOCKS5 or
//                   HTTP CONNECT proxy beside it (tests/support/ScriptedProxy)
// A key's echo delay is taken at the server, from the key's arrival to the
// arrival of the viewer's next update request after the echo was written:
// the viewer asks again once it has drawn the echo, so that is the time
// from the key going out to its echo shown.
//   echo_median_ms, echo_p99_ms, echo_worst_ms   the echo delays
//   echo_p99_min1_ms, echo_worst_min1_ms         those of the first minute
//   keys           keys echoed
//   probe_kb       the bytes of answers to full requests while Raw led the
//                  viewer's encodings (line probes), KB over the whole run
//   probe_share    those bytes as a share of what the line carries meanwhile
//   probe_kb_min1, probe_share_min1    the same in the first minute alone
//   probe_kb_after, probe_share_after  the same after the first minute
//   pace_lost      whether the line, a tunnel, a proxy or the server fell
//                  behind its own schedule (tests/support/Pacing.h)
//   pace_losses, pace_worst_ms   how often, and the latest by how much
//                  (the label names its fixture)
// "still" cells type nothing, direct on 800 kbit/s, for
// ZOR_BENCH_STILL_SECONDS (420 by default): what the rounds cost a still
// screen. With ZOR_BENCH_LOGS=DIR each cell leaves the viewer's log
// (AutoSelector at debug level) and the server's record in DIR. Lines need
// root (tun devices, network namespaces). Run it from a release build, a
// cell or a few a process:
//   build/release/bench/e2e/KeyEchoBench --benchmark_filter='KeyEcho/ssh/800kbps_50ms/'

#include <benchmark/benchmark.h>

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "bench/e2e/FlatDesktop.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Pacing.h"
#include "tests/support/ScriptedProxy.h"
#include "tests/support/SshForward.h"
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
const int roundTripMs = 50;
// The first minute holds the first rounds, which any line pays once.
const int64_t firstMinuteUs = 60 * 1000000LL;
// What a real SSH forward's channel packets hold at most.
const size_t sshLumpBytes = 32768;

int fromEnvironment(const char* name, int otherwise)
{
  const char* n = std::getenv(name);
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}

enum class Path { Direct, Bucket, Ssh, SshLike, Nagle, Socks5, Http };

struct Cell {
  Path path;
  int kbps;
  int bucketKb;
  bool autoSelect;
  bool typing;

  std::string pathName() const
  {
    switch (path) {
    case Path::Direct: return "direct";
    case Path::Bucket: return "bucket" + std::to_string(bucketKb) + "k";
    case Path::Ssh: return "ssh";
    case Path::SshLike: return "sshlike";
    case Path::Nagle: return "nagle";
    case Path::Socks5: return "socks5";
    case Path::Http: return "http";
    }
    return "";
  }

  std::string name() const
  {
    return "KeyEcho/" + pathName() + "/" + std::to_string(kbps) + "kbps_" + std::to_string(roundTripMs) +
           "ms/" + (autoSelect ? "auto" : "fixed") + (typing ? "" : "/still");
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

// The probes of a stretch of the run and the line's bytes meanwhile.
struct Stretch {
  int64_t fromUs;
  int64_t toUs;
  double probeBytes = 0;

  double seconds() const { return std::max<double>(0, (toUs - fromUs) / 1e6); }
  bool holds(int64_t atUs) const { return atUs >= fromUs && atUs < toUs; }
};

struct Figures {
  std::vector<double> echoMs;
  std::vector<double> firstMinuteEchoMs;
  Stretch whole{0, 0};
  Stretch firstMinute{0, 0};
  Stretch after{0, 0};
};

// endUs: when the cell stopped typing (or looking at a still screen).
Figures measure(const std::vector<Entry>& record, int64_t endUs)
{
  int64_t first = -1;
  for (const Entry& e : record)
    if (e.atUs >= 0 && first < 0) first = e.atUs;
  Figures f;
  f.whole = {first, endUs + 1};
  f.firstMinute = {first, std::min(first + firstMinuteUs, endUs + 1)};
  f.after = {f.firstMinute.toUs, endUs + 1};
  for (size_t i = 0; i < record.size(); i++) {
    const Entry& e = record[i];
    if (e.starts("UpdateSent") && e.has("kind=raw")) {
      for (Stretch* s : {&f.whole, &f.firstMinute, &f.after})
        if (s->holds(e.atUs)) s->probeBytes += static_cast<double>(e.field("bytes"));
    }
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
    if (f.firstMinute.holds(e.atUs)) f.firstMinuteEchoMs.push_back(f.echoMs.back());
  }
  return f;
}

double percentile(std::vector<double> v, double p)
{
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::max(1.0, std::ceil(p * static_cast<double>(v.size()))));
  return v[rank - 1];
}

// The proxy's side of the handshake the viewer makes, then the bytes passed
// on across the line.
zortest::ScriptedProxy::Script proxyScript(Path path, const std::string& address, int port)
{
  using zortest::ScriptedProxy;
  using zortest::bytes;
  ScriptedProxy::Script script;
  if (path == Path::Socks5)
    // No authentication, then a connection to an IPv4 address.
    script = {ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 0})), ScriptedProxy::read(10),
              ScriptedProxy::send(bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}))};
  else
    script = {ScriptedProxy::readHeader(), ScriptedProxy::send("HTTP/1.1 200 OK\r\n\r\n")};
  script.push_back(ScriptedProxy::forward(port, address));
  return script;
}

// What a session left: the server's record, the viewer's output.
struct Session {
  std::string record;
  std::string viewerLog;
  int64_t endUs = 0;
  std::string failure;
};

Session type(const Cell& cell, int seconds)
{
  zortest::TcpLine::Config line{cell.kbps, roundTripMs};
  if (cell.path == Path::Bucket)
    line.bucketBytes = static_cast<size_t>(cell.bucketKb) * 1024;
  line.tunnel = cell.path == Path::Nagle || cell.path == Path::SshLike;
  line.tunnelNagle = cell.path == Path::Nagle;
  line.tunnelLumpBytes = cell.path == Path::SshLike ? sshLumpBytes : 0;
  zortest::TcpLine tcp(line);
  e2e::ServerProcess server({"--image", bench::flatDesktop(), "--encoding", "client", "--fill-solid", "--echo-keys"}, tcp);
  std::vector<std::string> options{cell.autoSelect ? "AutoSelect=1" : "AutoSelect=0",
                                   "Log=*:stderr:30,AutoSelector:stderr:100"};
  std::unique_ptr<zortest::SshForward> ssh;
  std::unique_ptr<zortest::ScriptedProxy> proxy;
  std::string address = server.address();
  if (cell.path == Path::Ssh) {
    ssh = std::make_unique<zortest::SshForward>(tcp, std::stoi(server.port));
    address = "127.0.0.1::" + std::to_string(ssh->port());
  }
  if (cell.path == Path::Socks5 || cell.path == Path::Http) {
    proxy = std::make_unique<zortest::ScriptedProxy>(
      std::vector<zortest::ScriptedProxy::Script>{proxyScript(cell.path, tcp.serverAddress(), std::stoi(server.port))});
    options.push_back(std::string("ProxyServer=") + (cell.path == Path::Socks5 ? "socks5://" : "http://") +
                      proxy->endpoint());
  }
  options.push_back(address);
  e2e::Viewer viewer(e2e::display(), options);
  e2e::TestScreen screen(e2e::display());
  Session session;
  Window top = None;
  bool shown = e2e::pollUntil([&] {
    if (screen.findDesktopWindow(desktopName, bench::desktopWidth, bench::desktopHeight) == None) return false;
    for (Window w : screen.mappedTopLevels())
      if (screen.title(w).compare(0, strlen(desktopName), desktopName) == 0) top = w;
    return top != None;
  }, 60000);
  if (!shown) {
    session.failure = "the viewer showed no desktop" + viewer.process.outputOnce();
    return session;
  }
  screen.focus(top);
  // The viewer's log fills its pipe within a minute of typing at debug
  // level; a viewer blocked writing it would stop the session.
  std::atomic<bool> typed{false};
  std::thread drain([&] {
    while (!typed) viewer.process.output();
  });
  // The same key times in every cell, so that on and off meet the same
  // typist.
  std::minstd_rand random{20261218};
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
  session.endUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
  // The last keys' echoes come back within a few round trips of a probe.
  if (cell.typing) std::this_thread::sleep_for(std::chrono::seconds(5));
  typed = true;
  drain.join();
  session.viewerLog = viewer.process.output();
  session.record = server.record();
  return session;
}

void run(benchmark::State& state, Cell cell)
{
  // Rounds come up to a minute apart: a still screen needs several
  // minutes past the first for its share to settle.
  const int seconds = cell.typing ? fromEnvironment("ZOR_BENCH_SECONDS", 600)
                                  : fromEnvironment("ZOR_BENCH_STILL_SECONDS", 420);
  std::string why;
  if (cell.path == Path::Ssh && !zortest::SshForward::available(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    // The server's losses come in when its process goes, with the session.
    zortest::PaceLossWatch pace;
    Session session = type(cell, seconds);
    if (!session.failure.empty()) {
      state.SkipWithError(session.failure.c_str());
      return;
    }
    Figures f = measure(parse(session.record), session.endUs);
    state.counters["keys"] = static_cast<double>(f.echoMs.size());
    state.counters["echo_median_ms"] = percentile(f.echoMs, 0.5);
    state.counters["echo_p99_ms"] = percentile(f.echoMs, 0.99);
    state.counters["echo_worst_ms"] = percentile(f.echoMs, 1.0);
    state.counters["echo_p99_min1_ms"] = percentile(f.firstMinuteEchoMs, 0.99);
    state.counters["echo_worst_min1_ms"] = percentile(f.firstMinuteEchoMs, 1.0);
    const std::pair<const char*, const Stretch*> stretches[] = {
      {"", &f.whole}, {"_min1", &f.firstMinute}, {"_after", &f.after}};
    for (const auto& s : stretches) {
      const double lineBytes = cell.kbps * 125.0 * s.second->seconds();
      state.counters[std::string("probe_kb") + s.first] = s.second->probeBytes / 1024;
      state.counters[std::string("probe_share") + s.first] = lineBytes > 0 ? s.second->probeBytes / lineBytes : 0;
    }
    const zortest::PaceLosses losses = pace.seen();
    state.counters["pace_lost"] = losses.count > 0;
    state.counters["pace_losses"] = static_cast<double>(losses.count);
    state.counters["pace_worst_ms"] = losses.worst.count() / 1000.0;
    if (losses.count > 0) state.SetLabel("worst late: " + losses.fixture);
    if (const char* logs = std::getenv("ZOR_BENCH_LOGS")) {
      std::string name = cell.name().substr(cell.name().find('/') + 1);
      std::replace(name.begin(), name.end(), '/', '_');
      std::ofstream(std::string(logs) + "/" + name + ".log")
        << session.viewerLog << "\n--- server record\n" << session.record;
    }
  }
}

const bool registered = [] {
  std::string why;
  if (!zortest::TcpLine::available(&why)) return false;
  std::vector<Cell> all;
  for (bool autoSelect : {true, false}) {
    for (int kbps : {800, 2000, 3000})
      all.push_back({Path::Direct, kbps, 0, autoSelect, true});
    for (int bucketKb : {64, 128, 256})
      for (int kbps : {800, 2000})
        all.push_back({Path::Bucket, kbps, bucketKb, autoSelect, true});
    for (Path path : {Path::Ssh, Path::SshLike})
      for (int kbps : {800, 2000})
        all.push_back({path, kbps, 0, autoSelect, true});
    for (Path path : {Path::Nagle, Path::Socks5, Path::Http})
      all.push_back({path, 2000, 0, autoSelect, true});
  }
  all.push_back({Path::Direct, 800, 0, true, false});
  for (const Cell& c : all)
    benchmark::RegisterBenchmark(c.name().c_str(), run, c)->Iterations(1)->Unit(benchmark::kSecond);
  return true;
}();

} // namespace

BENCHMARK_MAIN();
