#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/LineRelay.h"
#include "tests/support/ScratchDir.h"

#include <string>
#include <vector>

// The colour level the viewer chooses on its own, as a user meets it:
// the built program against the scripted server, through relays that hold
// what a slow line carries and hand it over in coarse bursts.

using e2e::display;

namespace {

// A relay whose bursts hold more than the line-speed probe's answer hands
// that answer over at loopback's pace, however slowly the line carried it,
// and with its requests in step with the bursts each reply seems to take
// the burst's period. A tunnel that hands each packet over whole once
// carried, on a line with next to no round trip, brings the answer in one
// segment after a reply round trip as short as a local path's. A line of
// 2 Mbit/s must still keep the colour level. Not yet met: the probe's
// answer is taken as fast.
TEST(ViewerLineSpeed, DISABLED_SlowLineBehindCoarseBurstsKeepsTheColourLevel) {
  zortest::ScratchDir dir("zorE2eLineSpeed");
  zortest::Image flat(640, 480, {32, 128, 64, 255});
  flat.fill({30, 96, 150, 52}, {12, 12, 12, 255});
  flat.savePpm(dir.at("flat.ppm"));
  struct Case {
    const char* name;
    int tickMs;
    size_t pieces;
    size_t packetBytes;
  } cases[] = {
    {"100 ms bursts in 4 KB pieces", 100, 4096, 0},
    {"250 ms bursts in one write", 250, 0, 0},
    {"whole packets", 10, 0, zortest::LineRelay::kTunnelPacket},
  };
  for (const Case& c : cases) {
    for (int session = 0; session < 3; session++) {
      SCOPED_TRACE(c.name);
      e2e::ServerProcess server({"--image", dir.at("flat.ppm"), "--fill-solid", "--encoding", "client"});
      zortest::LineRelay relay(std::stoi(server.port), 2000, 0, c.tickMs, c.packetBytes);
      relay.setBurstPieces(c.pieces);
      e2e::Viewer viewer(display(), {"AutoSelect=1", "127.0.0.1::" + std::to_string(relay.port())});
      ASSERT_TRUE(e2e::pollUntil([&] {
        std::string record = server.record();
        return record.find("SetPixelFormat bpp=32") != std::string::npos ||
               record.find("incremental=1") != std::string::npos;
      }, 60000)) << server.record();
      EXPECT_EQ(std::string::npos, server.record().find("SetPixelFormat bpp=32")) << server.record();
    }
  }
}

} // namespace
