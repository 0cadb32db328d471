// How long the built viewer's line-speed probes go on across lines that
// carry its TCP connection end to end. A probe asks for the top of the
// screen in place of the session's own update request, so a round that
// never ends leaves the rest of the desktop unrequested.

// gtest (through the Xvfb fixture) before anything that brings Xlib.
#include "tests/support/Xvfb.h"

#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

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

// Someone types from the moment the desktop shows, across a 2 Mbit/s line
// behind a shaper's 256 KB token bucket, whose burst makes a round's first
// answers come fast: a probe's answer would hold each echo back. Once the
// first key has gone, no probe follows the ones out while keys keep coming
// (every 200 ms, in words with pauses of 6 s), and every key is echoed.
TEST(TypingLines, NoProbeGoesOutWhileTheUserTypes)
{
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::ScratchDir dir("zorTypingLine");
    zortest::Image(640, 480, {32, 128, 64, 255}).savePpm(dir.at("flat.ppm"));
    zortest::TcpLine::Config config{2000, 50};
    config.bucketBytes = 262144;
    zortest::TcpLine line(config);
    e2e::ServerProcess server({"--image", dir.at("flat.ppm"), "--encoding", "client", "--fill-solid", "--echo-keys"},
                              line);
    e2e::Viewer viewer(e2e::display(), {"AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    e2e::TestScreen screen(e2e::display());
    Window desktop = None;
    ASSERT_TRUE(e2e::pollUntil([&] { return (desktop = screen.findDesktopWindow("scripted desktop", 640, 480)); }))
      << viewer.process.outputOnce();
    screen.focus(desktop);
    // Words of ten keys with a pause of six seconds between them, as a
    // typist thinks: a round begun in a pause would have a key wait for
    // its answers.
    const int keys = 40;
    for (int i = 0; i < keys; i++) {
      screen.key(XK_a, true);
      screen.key(XK_a, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(i % 10 == 9 ? 6000 : 200));
    }
    ASSERT_TRUE(e2e::pollUntil([&] { return e2e::count(server.record(), "kind=echo") >= 1; }))
      << server.record();
    // Messages come in the order the viewer sent them: a probe is the
    // Raw-only encoding list and the request after it.
    std::istringstream record(server.record());
    int typed = 0, probesAfter = 0;
    for (std::string l; std::getline(record, l);) {
      if (l.compare(0, 15, "KeyEvent down=1") == 0) typed++;
      if (typed > 0 && typed < keys && l.compare(0, 14, "SetEncodings 0") == 0) probesAfter++;
    }
    EXPECT_EQ(keys, typed);
    EXPECT_EQ(0, probesAfter) << server.record();
  });
}

} // namespace
