// How long the built viewer's line-speed probes go on across lines that
// carry its TCP connection end to end. A probe asks for the top of the
// screen in place of the session's own update request, so a round that
// never ends leaves the rest of the desktop unrequested.

#include "tests/e2e/Process.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ProbeLine {
  int kbps;
  int roundTripMs;
  // Packets that crossed leave only on these tick boundaries, as a radio
  // link hands them over.
  int tickMs;
};

std::ostream& operator<<(std::ostream& os, const ProbeLine& l)
{
  return os << l.kbps << " kbit/s " << l.roundTripMs << " ms ticks of " << l.tickMs << " ms";
}

class ProbeLines : public ::testing::TestWithParam<ProbeLine> {};

// Between the shaped line and the fast one: each stretch of a probe's
// answer comes in one tick's lump, faster than a fast line, and each
// answer brings more than the shaped line would, while the figure stays
// the line's own. The round must still end and the session ask for the
// desktop's changes again.
TEST_P(ProbeLines, RoundEndsBetweenTheShapedAndTheFastLine)
{
  const ProbeLine& l = GetParam();
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::TcpLine::Config config{l.kbps, l.roundTripMs};
    config.tickMs = l.tickMs;
    zortest::TcpLine line(config);
    e2e::ServerProcess server({"--version", "3.8", "--size", "1024x768", "--answer", "every"}, line);
    e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    std::string seen;
    EXPECT_TRUE(e2e::pollUntil([&] {
      seen += viewer.process.output();
      return seen.find("Line-speed probes found no fast line") != std::string::npos;
    })) << e2e::count(server.record(), "h=256") << " probes of 256 rows" << viewer.process.outputOnce();
    EXPECT_TRUE(e2e::pollUntil([&] { return server.record().find("incremental=1") != std::string::npos; }))
      << server.record();
    EXPECT_EQ(server.record().find("SetPixelFormat bpp=32"), std::string::npos);
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, ProbeLines,
                         ::testing::Values(ProbeLine{2500, 20, 20}));

} // namespace
