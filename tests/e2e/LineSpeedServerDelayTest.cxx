// The line-speed decision of the built viewer against servers whose own
// delays could pass for a fast line's: a server slow to set a session up,
// whose handshake and sync replies come late while its answers to update
// requests come at once, behind a slow tunnel that hands each answer over
// whole. Its replies' round trip is no line's: a slow line stays in the
// colour map. Also a tunnel whose answers reach the viewer as their headers
// alone and the rest straight after, however long the line took over both.

#include "tests/support/Xvfb.h"

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/LineRelay.h"
#include "tests/support/SchedulingWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct SlowServerLine {
  const char* version;
  int kbps;
  int roundTripMs;
  int lateRepliesMs;
};

std::ostream& operator<<(std::ostream& os, const SlowServerLine& l)
{
  return os << l.version << " " << l.kbps << " kbit/s " << l.roundTripMs << " ms, replies " << l.lateRepliesMs
            << " ms late";
}

// Waits for the session's decision (full colour, or the first incremental
// request, which ends the probing) and expects the colour map, after a probe.
void expectColourMap(const e2e::ServerProcess& server, e2e::Viewer& viewer)
{
  viewer.process.failOnUnaskedEnd();
  std::string record;
  ASSERT_TRUE(e2e::pollUntil([&] {
    record = server.record();
    return record.find("SetPixelFormat bpp=32") != std::string::npos ||
           record.find("incremental=1") != std::string::npos;
  })) << record << viewer.process.outputOnce();
  EXPECT_EQ(record.find("SetPixelFormat bpp=32"), std::string::npos) << viewer.process.outputOnce();
  EXPECT_NE(record.find("SetEncodings 0,"), std::string::npos) << "no line-speed probe went out";
}

class SlowServerLines : public ::testing::TestWithParam<SlowServerLine> {};

// A session whose server or tunnel fell behind its pace runs again.
TEST_P(SlowServerLines, StayInTheColourMap)
{
  const SlowServerLine& line = GetParam();
  zortest::ScratchDir dir("zorLateReplies");
  zortest::Image(640, 480, {32, 128, 64, 255}).savePpm(dir.at("flat.ppm"));
  zortest::checkAtThePaceSetUp([&] {
    e2e::ServerProcess server({"--version", line.version, "--image", dir.at("flat.ppm"), "--encoding", "client",
                               "--fill-solid", "--late-replies", std::to_string(line.lateRepliesMs)});
    zortest::LineRelay tunnel(std::stoi(server.port), line.kbps, line.roundTripMs, 10,
                              zortest::LineRelay::kTunnelPacket);
    e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30", "127.0.0.1::" + std::to_string(tunnel.port())});
    expectColourMap(server, viewer);
  });
}

// 3.8 has two tiny replies (the security offer, ServerInit), 4.1 the
// line-speed sync's too.
INSTANTIATE_TEST_SUITE_P(Tunnel, SlowServerLines,
                         ::testing::Values(SlowServerLine{"3.8", 2000, 50, 200}, SlowServerLine{"3.8", 2000, 0, 200},
                                           SlowServerLine{"4.1", 800, 50, 300}));

// Not yet held: over a path whose replies' round trip is under 20 ms an
// answer whose first segment holds its headers alone is timed from that
// segment, which this tunnel writes only once the whole answer has crossed.
// Nothing in the answer's arrival tells it from a server on its own refresh
// clock on this machine, which must keep that timing.
TEST(LeadWriteTunnel, DISABLED_SlowLineStaysInTheColourMap)
{
  zortest::ScratchDir dir("zorLeadWrite");
  zortest::Image(640, 480, {32, 128, 64, 255}).savePpm(dir.at("flat.ppm"));
  e2e::ServerProcess server({"--image", dir.at("flat.ppm"), "--encoding", "client", "--fill-solid"});
  zortest::LineRelay tunnel(std::stoi(server.port), 2000, 10, 10, zortest::LineRelay::kTunnelPacket);
  tunnel.setLeadWrite(16);
  e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30", "127.0.0.1::" + std::to_string(tunnel.port())});
  expectColourMap(server, viewer);
}

} // namespace
