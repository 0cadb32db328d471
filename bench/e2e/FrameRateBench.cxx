// End-to-end frame rates: the built zorviewer as its own process on a
// private Xvfb, against zor-scripted-server on loopback, which answers each
// update request at once with the next of 8 distinct pre-encoded desktop
// pictures (one rectangle, the whole desktop). Each figure is the median
// of three measurements of five seconds, the viewer's and the null
// client's taken in turn so that both meet the same load. Per run:
//   fps               updates the viewer asked for and took, a second
//   null_fps          the same updates read and discarded by a client that
//                     does nothing else: the server's and the socket's ceiling
//   of_ceiling        fps / null_fps
//   cpu_ms_per_frame  the viewer's user and system time per update
//   peak_rss_MB       the viewer's peak resident memory (the largest)
// Scaled runs show the Raw updates at 75 % and 50 %; a 3840x2160 Raw run
// shows the memory of a large session (framebuffer_MB beside it). The
// rects:N runs send each picture as squares of side N (Hextile and TRLE,
// as servers that send many small rectangles do), so that what each
// rectangle costs shows.
// Run it from a release build, pinned to a few otherwise idle cores:
//   taskset -c 2-5 build/release/bench/e2e/FrameRateBench
// ZOR_BENCH_VIEWER runs another viewer program (an older build's) against
// this build's server, to compare the two interleaved.

#include <benchmark/benchmark.h>

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "tests/e2e/Process.h"
#include "tests/support/Encodings.h"
#include "tests/support/FrameCycle.h"
#include "tests/support/TestSocket.h"
#include "tests/support/WireReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const int cycleFrames = 8;
const double measureSeconds = 5;
const int rounds = 3;

struct Run {
  const char* encoding; // as the server's --encoding and the viewer's PreferredEncoding take it
  int number;
  int width, height;
  const char* scaling;
  // Side of the squares each picture is sent as; 0: one rectangle.
  int rectSide;
};

zortest::Xvfb& display()
{
  static zortest::Xvfb xvfb(zortest::Xvfb::Options{3900, 2200, 24, true});
  return xvfb;
}

double seconds(Clock::time_point from, Clock::time_point to)
{
  return std::chrono::duration<double>(to - from).count();
}

// The update requests a server has recorded so far, read on from where the
// last call stopped.
class RequestCounter {
public:
  explicit RequestCounter(std::string path) : path_(std::move(path)) {}
  long count()
  {
    std::ifstream in(path_);
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof())
        break; // a line still being written
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      if (line.rfind("FramebufferUpdateRequest", 0) == 0)
        requests_++;
    }
    return requests_;
  }

private:
  std::string path_;
  std::streamoff offset_ = 0;
  long requests_ = 0;
};

// User plus system time of a process, in seconds.
double cpuSeconds(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which ends with the last ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; i++) {
    if (i == 14)
      utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double peakRssMB(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::vector<std::string> serverOptions(const Run& run)
{
  std::vector<std::string> options = {"--size", std::to_string(run.width) + "x" + std::to_string(run.height),
                                      "--encoding", run.encoding, "--answer", "every", "--cycle-frames",
                                      std::to_string(cycleFrames)};
  if (run.rectSide > 0)
    options.insert(options.end(), {"--cycle-rect-side", std::to_string(run.rectSide)});
  return options;
}

// Waits up to a minute (the server encodes its pictures on the first
// request) until check() holds.
template <class Check> void waitUntil(Check check, const char* what)
{
  Clock::time_point end = Clock::now() + std::chrono::seconds(60);
  while (!check()) {
    if (Clock::now() > end)
      throw std::runtime_error(std::string("timed out waiting for ") + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct ViewerFigures {
  double fps, cpuMsPerFrame, peakRssMB;
};

ViewerFigures runViewer(const Run& run)
{
  e2e::ServerProcess server(serverOptions(run));
  RequestCounter requests(server.dir.at("record"));
  e2e::Viewer viewer(display().display(),
                     {"Log=*:stderr:0", "AutoSelect=0", "FullColor=1",
                      std::string("PreferredEncoding=") + run.encoding,
                      std::string("Scaling=") + run.scaling, server.address()});
  pid_t pid = viewer.process.pid;
  waitUntil([&] { return requests.count() >= 2 * cycleFrames; }, "the viewer's first updates");
  long n0 = requests.count();
  double cpu0 = cpuSeconds(pid);
  Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(measureSeconds));
  long n1 = requests.count();
  double cpu1 = cpuSeconds(pid);
  double elapsed = seconds(t0, Clock::now());
  ViewerFigures f;
  f.fps = static_cast<double>(n1 - n0) / elapsed;
  f.cpuMsPerFrame = n1 > n0 ? (cpu1 - cpu0) * 1000 / static_cast<double>(n1 - n0) : 0;
  f.peakRssMB = peakRssMB(pid);
  server.hangUp();
  viewer.process.finish();
  return f;
}

// A client that asks for updates one after another and reads each whole
// without looking at it: it knows each update's size from the same
// pre-encoded pictures in the server's own format.
double runNullClient(const Run& run)
{
  zortest::FrameCycle cycle(run.number, run.width, run.height, cycleFrames,
                            zortest::WirePixelFormat::rgb888(), false, {}, run.rectSide);
  e2e::ServerProcess server(serverOptions(run));
  zortest::TestSocket socket = zortest::TestSocket::connectLoopback(std::stoi(server.port));
  zortest::Bytes buffer;
  auto read = [&](size_t n) {
    if (buffer.size() < n)
      buffer.resize(n);
    if (!socket.readExact(buffer.data(), n))
      throw std::runtime_error("the server hung up");
    return buffer.data();
  };
  auto write = [&](const zortest::Bytes& bytes) {
    if (!socket.writeAll(bytes.data(), bytes.size()))
      throw std::runtime_error("the server hung up");
  };
  read(12);
  write({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'});
  read(*read(1));
  write({1});  // None
  read(4);     // the security result
  write({1});  // ClientInit, shared
  size_t nameLength = zortest::WireReader(read(24) + 20, 4).u32();
  read(nameLength);
  write(zortest::WireWriter().u8(2).u8(0).u16(1).u32(static_cast<uint32_t>(run.number)).take());
  zortest::Bytes request = zortest::WireWriter()
                             .u8(3).u8(1).u16(0).u16(0)
                             .u16(static_cast<unsigned>(run.width))
                             .u16(static_cast<unsigned>(run.height))
                             .take();
  size_t frame = 0;
  auto oneUpdate = [&] {
    write(request);
    read(cycle.update(frame++)->size());
  };
  for (int i = 0; i < 2 * cycleFrames; i++)
    oneUpdate();
  Clock::time_point t0 = Clock::now();
  size_t first = frame;
  while (seconds(t0, Clock::now()) < measureSeconds)
    oneUpdate();
  return static_cast<double>(frame - first) / seconds(t0, Clock::now());
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void frameRate(benchmark::State& state, Run run)
{
  for (auto _ : state) {
    try {
      std::vector<double> fps, cpu, nullFps;
      double peak = 0;
      for (int i = 0; i < rounds; i++) {
        ViewerFigures f = runViewer(run);
        fps.push_back(f.fps);
        cpu.push_back(f.cpuMsPerFrame);
        peak = std::max(peak, f.peakRssMB);
        nullFps.push_back(runNullClient(run));
      }
      state.SetIterationTime(2 * rounds * measureSeconds);
      state.counters["fps"] = median(fps);
      state.counters["null_fps"] = median(nullFps);
      state.counters["of_ceiling"] = median(nullFps) > 0 ? median(fps) / median(nullFps) : 0;
      state.counters["cpu_ms_per_frame"] = median(cpu);
      state.counters["peak_rss_MB"] = peak;
      if (run.width * run.height > 1920 * 1080)
        state.counters["framebuffer_MB"] = run.width * run.height * 4 / (1024.0 * 1024.0);
    } catch (std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

int registerAll()
{
  namespace enc = zortest::encoding;
  if (const char* viewer = std::getenv("ZOR_BENCH_VIEWER"))
    e2e::setViewerProgram(viewer);
  const Run runs[] = {
    {"raw", enc::Raw, 1920, 1080, "None", 0},
    {"hextile", enc::Hextile, 1920, 1080, "None", 0},
    {"zlib", enc::Zlib, 1920, 1080, "None", 0},
    {"trle", enc::TRLE, 1920, 1080, "None", 0},
    {"zrle", enc::ZRLE, 1920, 1080, "None", 0},
    {"jpeg", enc::JPEG, 1920, 1080, "None", 0},
    {"jrle", enc::JRLE, 1920, 1080, "None", 0},
    {"hextile", enc::Hextile, 1920, 1080, "None", 64},
    {"hextile", enc::Hextile, 1920, 1080, "None", 16},
    {"trle", enc::TRLE, 1920, 1080, "None", 64},
    {"trle", enc::TRLE, 1920, 1080, "None", 16},
    {"raw", enc::Raw, 1920, 1080, "75%", 0},
    {"raw", enc::Raw, 1920, 1080, "50%", 0},
    {"raw", enc::Raw, 3840, 2160, "None", 0},
  };
  for (const Run& run : runs) {
    std::string name = std::string(run.encoding) + "/" + std::to_string(run.width) + "x" +
                       std::to_string(run.height) + "/scaling:" + run.scaling;
    if (run.rectSide > 0)
      name += "/rects:" + std::to_string(run.rectSide);
    benchmark::RegisterBenchmark(name.c_str(), frameRate, run)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  }
  return 0;
}

int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
