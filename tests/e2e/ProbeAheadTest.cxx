// Probes asked for ahead across fast lines. Before 4.0 nothing ties an
// answer to its request, so the full-colour format must not go out while
// the probe asked for ahead may still be on its way; from 4.0 on, a probe
// asked ahead and taken as answered while it is not holds the format
// change's sync reply back behind its answer.

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct AheadLine {
  const char* version;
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
  os << l.version << " " << l.kbps << " kbit/s " << l.roundTripMs << " ms ticks of " << l.tickMs << " ms";
  for (const std::string& o : l.server) os << " " << o;
  return os;
}

const std::string kFullColour = "SetPixelFormat bpp=32";

// The server's options for a flat 1024x768 desktop, its image kept in dir.
std::vector<std::string> flatDesktop(zortest::ScratchDir& dir, const char* version)
{
  zortest::Image(1024, 768, {32, 128, 64, 255}).savePpm(dir.at("flat.ppm"));
  return {"--version", version, "--image", dir.at("flat.ppm"), "--size", "1024x768", "--encoding", "client", "--fill-solid"};
}

// Once the whole screen in the new format has come, the session asks for
// its changes, and stays up once what was in flight with the change (an
// answer in the old format read in the new one would end it) is read.
void expectAsksOnInFullColour(e2e::ServerProcess& server, e2e::Viewer& viewer)
{
  EXPECT_TRUE(e2e::pollUntil([&] {
    const std::string record = server.record();
    return record.find("incremental=1", record.find(kFullColour)) != std::string::npos;
  })) << server.record() << viewer.process.outputOnce();
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(viewer.process);
  EXPECT_TRUE(e2e::goesOn(*channel, server)) << viewer.process.outputOnce();
}

// A user who chooses the F8 menu's item again and again, every 15 ms from
// the round's first probe (of 16 rows) until full colour goes out.
void chooseDuringTheRound(e2e::ServerProcess& server, e2e::Viewer& viewer, const char* item)
{
  std::unique_ptr<zortest::MuiClient> channel;
  ASSERT_TRUE(e2e::pollUntil([&] {
    channel = e2e::channelTo(viewer.process);
    return channel->connected();
  }));
  ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find("h=16 ") != std::string::npos; }));
  ASSERT_TRUE(e2e::pollUntil([&] {
    if (server.record().find(kFullColour) != std::string::npos) return true;
    channel->command(item);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return false;
  })) << server.record() << viewer.process.outputOnce();
}

class AheadLines : public ::testing::TestWithParam<AheadLine> {};

// 3.x: a probe's answer that ends with a size change leaves the request
// that follows to the batch's end, by when the answer to the probe asked
// ahead may have begun: the new format must wait for that answer's end.
// 4.x: a ticker's band nobody asked for, in Raw over the probe's area,
// comes before the probe's answer has begun. Either way the session must
// go on asking for the desktop's changes in full colour.
TEST_P(AheadLines, FullColourWaitsForTheProbeAskedAhead)
{
  const AheadLine& l = GetParam();
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::ScratchDir dir("zorProbeAhead");
    zortest::TcpLine::Config config{l.kbps, l.roundTripMs};
    config.tickMs = l.tickMs;
    zortest::TcpLine line(config);
    std::vector<std::string> options = flatDesktop(dir, l.version);
    options.insert(options.end(), l.server.begin(), l.server.end());
    e2e::ServerProcess server(options, line);
    e2e::Viewer viewer(e2e::display(),
                       {"_EnableTest=1", "AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find(kFullColour) != std::string::npos; }))
      << server.record() << viewer.process.outputOnce();
    expectAsksOnInFullColour(server, viewer);
  });
}

INSTANTIATE_TEST_SUITE_P(
  Lines, AheadLines,
  ::testing::Values(AheadLine{"3.8", 8000, 20, 20, {"--resize-partial-answers", "1024x768"}},
                    AheadLine{"3.8", 8000, 20, 20, {"--resize-partial-answers", "1024x700,1024x768"}},
                    // Each answer in one write: no ticks needed.
                    AheadLine{"3.8", 4000, 50, 0, {"--defer-answers", "--resize-partial-answers", "1024x768"}},
                    AheadLine{"4.1", 8000, 50, 0, {"--unasked-band", "150"}},
                    // The area asked for comes twice in one update: the
                    // second rectangle, begun after the probe asked ahead
                    // went out, is still the answer to the one before. On
                    // a line just past the fast one, a second probe of the
                    // most is needed, so that one is asked ahead.
                    AheadLine{"3.8", 3300, 20, 0, {"--repeat-partial-answers"}},
                    AheadLine{"4.1", 3300, 20, 0, {"--repeat-partial-answers"}}));

// A user asks for a refresh from the menu, again and again, while the
// round's probes go out. The refresh's whole screen (in Raw, the only
// encoding a probe lists) covers a probe's area before the probe's own
// answer has come; before 4.0 nothing ties an answer to its request, so
// full colour must not go out while either may still come in the old
// format.
class ProbeAheadRefresh : public ::testing::TestWithParam<const char*> {};

TEST_P(ProbeAheadRefresh, FullColourWaitsForARefreshAskedDuringTheRound)
{
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::ScratchDir dir("zorProbeAheadRefresh");
    zortest::TcpLine line({8000, 20});
    e2e::ServerProcess server(flatDesktop(dir, GetParam()), line);
    e2e::Viewer viewer(e2e::display(),
                       {"_EnableTest=1", "AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    // A user who keeps asking for the picture while it looks unfinished.
    ASSERT_NO_FATAL_FAILURE(chooseDuringTheRound(server, viewer, "menu cmisc_refresh_f8menu"));
    expectAsksOnInFullColour(server, viewer);
  });
}

INSTANTIATE_TEST_SUITE_P(Versions, ProbeAheadRefresh, ::testing::Values("3.8", "4.1"));

// A user applies options again and again (full screen on and off, from
// the F8 menu) while the round's probes go out, to a server that holds the
// probe's area twice in its answer. Applying options sets the probe timer
// again; a probe it sent while the answer before was still being read
// would go out beside the round's own requests, and before 4.0 full
// colour would then go out while a request is still answered in the old
// format.
struct OptionsLine {
  const char* version;
  int kbps;
  int roundTripMs;
};

std::ostream& operator<<(std::ostream& os, const OptionsLine& l)
{
  return os << l.version << " " << l.kbps << " kbit/s " << l.roundTripMs << " ms";
}

class ProbeAheadOptions : public ::testing::TestWithParam<OptionsLine> {};

TEST_P(ProbeAheadOptions, OptionsAppliedDuringTheRoundSendNoRequestBesideIt)
{
  const OptionsLine& l = GetParam();
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::ScratchDir dir("zorProbeAheadOptions");
    zortest::TcpLine line({l.kbps, l.roundTripMs});
    std::vector<std::string> options = flatDesktop(dir, l.version);
    options.push_back("--repeat-partial-answers");
    e2e::ServerProcess server(options, line);
    e2e::Viewer viewer(e2e::display(),
                       {"_EnableTest=1", "AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    viewer.process.failOnUnaskedEnd();
    ASSERT_NO_FATAL_FAILURE(chooseDuringTheRound(server, viewer, "menu cmisc_fullscreen_f8menu"));
    // While the first round goes on, each request goes out alone: a probe,
    // or the probe asked ahead; none for the changes of the whole screen
    // (a round that found no fast line asks for those after it).
    const std::string record = server.record();
    const std::string log = viewer.process.output();
    if (log.find("found no fast line") == std::string::npos) {
      EXPECT_EQ(std::string::npos, record.substr(0, record.find(kFullColour)).find("incremental=1")) << record << log;
    }
    expectAsksOnInFullColour(server, viewer);
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, ProbeAheadOptions,
                         ::testing::Values(OptionsLine{"3.8", 3300, 20}, OptionsLine{"3.8", 8000, 50},
                                           OptionsLine{"3.8", 20000, 100}, OptionsLine{"4.1", 3300, 20},
                                           OptionsLine{"4.1", 8000, 50}));

} // namespace
