// The line-speed decision of the built viewer across lines that carry its
// TCP connection end to end, against servers whose own delays could pass
// for a line's or hide one: slow to set a session up (handshake and sync
// replies late, answers at once), or answering on their own refresh clock.
// A slow line keeps the colour map however the server answers, behind a
// shaper's burst too; a fast one takes full colour, with a round trip of
// 100 ms and through a relay that leaves Nagle's algorithm on.

#include "tests/support/Xvfb.h"

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ServerLine {
  const char* version;
  int kbps;
  int roundTripMs;
  bool tunnel;
  // The server's own options.
  std::vector<std::string> server;
  // Above 0, the tunnel is put aside this long after each request it
  // passes on, then writes what it holds in 4 KB pieces: a relay on a busy
  // machine.
  int tunnelStallMs = 0;
  // A photo 640x112 in Raw, the whole of it answering every request: each
  // update is about 70 KB.
  bool busyDesktop = false;
  // Above 0, a shaper's token bucket of this many bytes.
  size_t bucketBytes = 0;
  // The tunnel leaves Nagle's algorithm on toward the viewer.
  bool nagle = false;
};

std::ostream& operator<<(std::ostream& os, const ServerLine& l)
{
  os << l.version << " " << l.kbps << " kbit/s " << l.roundTripMs << " ms" << (l.tunnel ? " through a tunnel" : "");
  if (l.tunnelStallMs > 0) os << " put aside " << l.tunnelStallMs << " ms";
  if (l.busyDesktop) os << " busy desktop";
  if (l.bucketBytes > 0) os << " bucket " << l.bucketBytes;
  if (l.nagle) os << " with Nagle's algorithm";
  for (const std::string& o : l.server) os << " " << o;
  return os;
}

class ServerLines : public ::testing::TestWithParam<ServerLine> {};

TEST_P(ServerLines, ColourFollowsTheLine)
{
  const ServerLine& l = GetParam();
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::ScratchDir dir("zorServerLines");
    zortest::Image(640, 480, {32, 128, 64, 255}).savePpm(dir.at("flat.ppm"));
    zortest::TcpLine::Config config{l.kbps, l.roundTripMs};
    config.tunnel = l.tunnel;
    config.tunnelStallMs = l.tunnelStallMs;
    config.tunnelPieceBytes = l.tunnelStallMs > 0 ? 4096 : 0;
    config.bucketBytes = l.bucketBytes;
    config.tunnelNagle = l.nagle;
    zortest::TcpLine line(config);
    std::vector<std::string> options = {"--version", l.version, "--image", dir.at("flat.ppm"), "--encoding", "client",
                                        "--fill-solid"};
    if (l.busyDesktop) {
      zortest::Image::photo(640, 112).savePpm(dir.at("photo.ppm"));
      options = {"--version", l.version, "--image", dir.at("photo.ppm"), "--size", "640x112", "--encoding", "raw",
                 "--answer", "every"};
    }
    options.insert(options.end(), l.server.begin(), l.server.end());
    e2e::ServerProcess server(options, line);
    e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    // A fast line takes full colour; a slow one ends its first round of
    // probes in the colour map, and keeps it while a desktop that changes
    // all the time is shown.
    auto has = [&](const std::string& text) { return server.record().find(text) != std::string::npos; };
    bool fast = l.kbps >= 4000;
    if (fast) {
      EXPECT_TRUE(e2e::pollUntil([&] { return has("SetPixelFormat bpp=32"); }))
        << server.record() << viewer.process.outputOnce();
    } else {
      ASSERT_TRUE(e2e::pollUntil([&] {
        return viewer.process.output().find("Line-speed probes found no fast line") != std::string::npos;
      })) << server.record() << viewer.process.outputOnce();
      if (l.busyDesktop) {
        auto requests = [&] {
          const std::string record = server.record();
          size_t n = 0;
          for (size_t at = record.find("FramebufferUpdateRequest"); at != std::string::npos;
               at = record.find("FramebufferUpdateRequest", at + 1))
            n++;
          return n;
        };
        e2e::pollUntil([&] { return has("SetPixelFormat bpp=32") || requests() >= 150; });
      }
      EXPECT_FALSE(has("SetPixelFormat bpp=32")) << viewer.process.outputOnce();
    }
    EXPECT_TRUE(e2e::pollUntil([&] { return has("SetEncodings 0,"); })) << "no line-speed probe went out";
  });
}

// 3.8 has two tiny replies (the security offer, ServerInit), 4.1 the
// line-speed sync's too.
INSTANTIATE_TEST_SUITE_P(
  Lines, ServerLines,
  ::testing::Values(ServerLine{"3.8", 2000, 50, true, {"--late-replies", "200"}},
                    ServerLine{"4.1", 800, 50, true, {"--late-replies", "300"}},
                    ServerLine{"3.8", 2000, 50, false, {"--late-replies", "200"}},
                    ServerLine{"3.8", 2000, 100, false, {"--refresh-ticks"}},
                    ServerLine{"4.1", 20000, 100, false, {"--late-replies", "10"}},
                    ServerLine{"3.8", 8000, 100, false, {}},
                    ServerLine{"3.8", 2000, 50, false, {"--one-write-ticks"}},
                    ServerLine{"3.8", 20000, 50, false, {"--defer-answers"}},
                    // Each update held whole by the stalled tunnel and let
                    // go at once.
                    ServerLine{"3.8", 2000, 5, true, {}, 300, true},
                    ServerLine{"4.1", 2000, 50, false, {}, 0, false, 262144},
                    ServerLine{"3.8", 800, 100, false, {"--defer-answers"}, 0, false, 262144},
                    ServerLine{"3.8", 4000, 50, false, {"--defer-answers"}},
                    ServerLine{"4.1", 20000, 20, true, {}, 0, false, 0, true}));

} // namespace
