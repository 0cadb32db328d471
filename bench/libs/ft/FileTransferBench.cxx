// 256 MiB through the file-transfer extension each way over loopback, plain
// (incompressible data) and deflated (compressible data), beside a plain
// socket copy of the same file. Run from a release build:
//   build/release/bench/libs/ft/FileTransferBench

#include "libs/ft/CExtension.h"
#include "libs/ft/ShareWriter.h"
#include "libs/ft/UnixFileTransferManager.h"
#include "tests/libs/rfb/TestClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ShareFetcher.h"
#include "tests/support/TestSocket.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

  constexpr size_t kFileSize = 256u << 20;

  void writeSource(const std::string& path, bool noise) {
    std::vector<char> chunk(1 << 20);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The state of a xorshift generator must not be zero, since shifts and exclusive-ors would
    // then give zero for ever. It carries over from chunk to chunk, so the noise doesn't start
    // again at each MiB.
    uint32_t x = 2463534242u;
    // The file size must be a multiple of the chunk: 256 MiB takes exactly 256 writes of 1 MiB.
    for (size_t done = 0; done < kFileSize; done += chunk.size()) {
      for (size_t i = 0; i < chunk.size(); i++) {
        if (noise) {
          x ^= x << 13;
          x ^= x >> 17;
          x ^= x << 5;
          chunk[i] = static_cast<char>(x);
        } else {
          // 57 is the size of the literal with its closing zero byte, so the index stays inside
          // it. Adding done carries the pattern across chunks: 1048576 % 57 = 4, so the second
          // chunk starts at the fifth character.
          chunk[i] = "lorem ipsum dolor sit amet, consectetur adipiscing elit\n"[(done + i) % 57];
        }
      }
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
        throw std::runtime_error("cannot write the source file");
    }
    close(fd);
  }

  // One folder holding a 256 MiB file of each kind, made once and removed
  // at exit.
  const zortest::ScratchDir& sources() {
    static zortest::ScratchDir dir("zorFtBench");
    // A static initialiser runs once, so later calls return the folder without writing again. dir
    // comes first because the lambda uses it.
    static bool made = [] {
      for (const char* kind : {"noise", "text"}) {
        mkdir(dir.at(kind).c_str(), 0755);
        writeSource(dir.at(std::string(kind) + "/file"), kind[0] == 'n');
      }
      return true;
    }();
    (void)made;
    return dir;
  }

  // The names must match the folders made by sources().
  const char* kindOf(bool deflate) { return deflate ? "text" : "noise"; }

  void report(benchmark::State& state, double seconds) {
    // The registrations use manual time, so this value is what the benchmark reports; setup
    // outside the caller's two clock readings doesn't count.
    state.SetIterationTime(seconds);
    // Megabytes here are millions of bytes: the file is about 268.4 MB, so 2 seconds give about
    // 134.2.
    state.counters["MB/s"] = benchmark::Counter(kFileSize / 1e6 / seconds);
  }

  zortest::ServerConfig config(bool deflate) {
    zortest::ServerConfig c;
    c.version = "RFB 004.001\n";
    c.extensions = {"FileTransfer"};
    c.ftDeflate = deflate;
    return c;
  }

  void BM_Download(benchmark::State& state) {
    bool deflate = state.range(0) != 0;
    // Makes the source files before the first iteration; the call in the loop then just looks up
    // the folder.
    sources();
    for (auto _ : state) {
      zortest::ScratchDir target("zorFtBenchGot");
      zortest::ServerConfig c = config(deflate);
      c.shareFolder = sources().at(kindOf(deflate));
      zortest::ScriptedServer server(c);
      // Locals are destroyed in reverse order, so the fetcher and client go before the manager,
      // extension and server they were built on.
      ft::CExtension ext;
      ft::UnixFileTransferManager manager(&ext);
      rfbtest::LoopbackClient client(server);
      client.conn.enableExtension(&ext, true);
      zortest::ShareFetcher fetcher(&ext, target.path());
      // The clock starts before the handshake, so connection setup is part of the measured time.
      auto start = std::chrono::steady_clock::now();
      if (!client.handshake() || !client.runUntil([&] { return fetcher.done(); }) ||
          !fetcher.failures.empty())
        state.SkipWithError("download failed");
      report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      client.conn.enableExtension(&ext, false);
    }
  }

  void BM_Upload(benchmark::State& state) {
    bool deflate = state.range(0) != 0;
    sources();
    for (auto _ : state) {
      zortest::ScratchDir target("zorFtBenchGot");
      zortest::ServerConfig c = config(deflate);
      c.fetchFolder = target.path();
      zortest::ScriptedServer server(c);
      ft::CExtension ext;
      ft::UnixFileTransferManager manager(&ext);
      rfbtest::LoopbackClient client(server);
      client.conn.enableExtension(&ext, true);
      // The capture starts before the handshake, so the line waited for below can't be logged
      // before it listens.
      zortest::LogCapture log("ftExtension");
      auto start = std::chrono::steady_clock::now();
      bool ok = client.handshake();
      {
        // The inner block destroys the writer before runUntil starts waiting.
        ft::ShareWriter writer(manager.uploadManager(), 1);
        writer.addPath(sources().at(kindOf(deflate)).c_str());
      }
      // The end of the upload is recognised by a log line. If its wording or the name of the log
      // changes, this condition no longer becomes true.
      ok = ok && client.runUntil([&] { return log.count("Remote releasing") > 0; });
      if (!ok) state.SkipWithError("upload failed");
      report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      client.conn.enableExtension(&ext, false);
    }
  }

  // The same file read, sent over a loopback socket and written to disk.
  void BM_PlainSocketCopy(benchmark::State& state) {
    sources();
    for (auto _ : state) {
      zortest::ScratchDir target("zorFtBenchGot");
      // Listening starts before the thread and the connection, so connecting doesn't depend on the
      // receiver having reached accept. Port 0 lets the system choose a free port, which
      // listener.port() returns.
      zortest::TestSocket listener = zortest::TestSocket::listenLoopback(0);
      std::string out = target.at("file");
      auto start = std::chrono::steady_clock::now();
      std::thread receiver([&] {
        zortest::TestSocket s = listener.accept(-1);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        std::vector<char> buf(1 << 16);
        ssize_t n;
        while ((n = read(s.fd(), buf.data(), buf.size())) > 0)
          if (write(fd, buf.data(), static_cast<size_t>(n)) != n) break;
        close(fd);
      });
      zortest::TestSocket s = zortest::TestSocket::connectLoopback(listener.port());
      int fd = open(sources().at("noise/file").c_str(), O_RDONLY);
      std::vector<char> buf(1 << 16);
      ssize_t n;
      while ((n = read(fd, buf.data(), buf.size())) > 0)
        if (write(s.fd(), buf.data(), static_cast<size_t>(n)) != n) break;
      close(fd);
      // Ending the sending side makes the receiver's read return 0 once the data is drained.
      // Without it, the receiver would keep waiting and join would not return.
      s.shutdownWrite();
      // The join comes before the clock is read, so the receiver's writes are counted. It also
      // keeps out and listener alive while the thread uses them by reference.
      receiver.join();
      report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }

}

BENCHMARK(BM_PlainSocketCopy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// One iteration per run, as each moves the full 256 MiB. Argument 0 sends noise plain and 1 sends
// text deflated, so the two rates differ in data as well as in mode.
BENCHMARK(BM_Download)->ArgName("deflate")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload)->ArgName("deflate")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
