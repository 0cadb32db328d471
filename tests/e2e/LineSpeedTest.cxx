#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/LineRelay.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/ScratchDir.h"

#include <string>

// The colour level the viewer chooses on its own, as a user meets it:
// the built program against the scripted server, through a tunnel that
// hands over what a slow line carries a whole packet at a time.

using e2e::display;

namespace {

// On a line with next to no round trip, the tunnel brings the line-speed
// probe's answer in one segment, after reply round trips as short as a
// local path's. Only the time from the request to that segment is the
// line's, and at 2 Mbit/s the colour level stays.
TEST(ViewerLineSpeed, SlowTunnelWithNoRoundTripKeepsTheColourLevel) {
  zortest::ScratchDir dir("zorE2eLineSpeed");
  zortest::Image flat(640, 480, {32, 128, 64, 255});
  flat.fill({30, 96, 150, 52}, {12, 12, 12, 255});
  flat.savePpm(dir.at("flat.ppm"));
  for (int session = 0; session < 3; session++) {
    SCOPED_TRACE(session);
    // A session whose server or tunnel fell behind its pace runs again.
    zortest::checkAtThePaceSetUp([&] {
      e2e::ServerProcess server({"--image", dir.at("flat.ppm"), "--fill-solid", "--encoding", "client"});
      zortest::LineRelay relay(std::stoi(server.port), 2000, 0, 10, zortest::LineRelay::kTunnelPacket);
      e2e::Viewer viewer(display(), {"AutoSelect=1", "127.0.0.1::" + std::to_string(relay.port())});
      ASSERT_TRUE(e2e::pollUntil([&] {
        std::string record = server.record();
        return record.find("SetPixelFormat bpp=32") != std::string::npos ||
               record.find("incremental=1") != std::string::npos;
      })) << server.record();
      EXPECT_EQ(std::string::npos, server.record().find("SetPixelFormat bpp=32")) << server.record();
    });
  }
}

} // namespace
