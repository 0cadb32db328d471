// Probes asked for ahead across fast lines, against 3.x servers: nothing
// ties an answer to its request there, so the full-colour format must not
// go out while the probe asked for ahead may still be on its way.

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct AheadLine {
  int kbps;
  int roundTripMs;
  // Above 0, packets that crossed leave only on these tick boundaries, so
  // that the start of one answer comes in the same read as the end of the
  // one before.
  int tickMs;
  // The server's own options.
  std::vector<std::string> server;
};

std::ostream& operator<<(std::ostream& os, const AheadLine& l)
{
  os << l.kbps << " kbit/s " << l.roundTripMs << " ms ticks of " << l.tickMs << " ms";
  for (const std::string& o : l.server) os << " " << o;
  return os;
}

class AheadLines : public ::testing::TestWithParam<AheadLine> {};

// A probe's answer that ends with a size change leaves the request that
// follows to the batch's end, by when the answer to the probe asked ahead
// may have begun: the new format must wait for that answer's end, and the
// session must go on asking for the desktop's changes.
TEST_P(AheadLines, FullColourWaitsForTheProbeAskedAhead)
{
  const AheadLine& l = GetParam();
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::ScratchDir dir("zorProbeAhead");
    zortest::Image(1024, 768, {32, 128, 64, 255}).savePpm(dir.at("flat.ppm"));
    zortest::TcpLine::Config config{l.kbps, l.roundTripMs};
    config.tickMs = l.tickMs;
    zortest::TcpLine line(config);
    std::vector<std::string> options = {"--version", "3.8", "--image", dir.at("flat.ppm"), "--size", "1024x768",
                                        "--encoding", "client", "--fill-solid"};
    options.insert(options.end(), l.server.begin(), l.server.end());
    e2e::ServerProcess server(options, line);
    e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    const std::string format = "SetPixelFormat bpp=32";
    ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find(format) != std::string::npos; }))
      << server.record() << viewer.process.outputOnce();
    // Once the whole screen in the new format has come, the session asks
    // for its changes.
    EXPECT_TRUE(e2e::pollUntil([&] {
      const std::string record = server.record();
      return record.find("incremental=1", record.find(format)) != std::string::npos;
    })) << server.record() << viewer.process.outputOnce();
  });
}

INSTANTIATE_TEST_SUITE_P(
  Lines, AheadLines,
  ::testing::Values(AheadLine{8000, 20, 20, {"--resize-partial-answers", "1024x768"}},
                    AheadLine{8000, 20, 20, {"--resize-partial-answers", "1024x700,1024x768"}},
                    // Each answer in one write: no ticks needed.
                    AheadLine{4000, 50, 0, {"--defer-answers", "--resize-partial-answers", "1024x768"}}));

} // namespace
