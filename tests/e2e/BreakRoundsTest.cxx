// The line-speed probe rounds as users and hostile servers meet them: the
// built viewer across a line that carries its TCP connection end to end
// (tests/support/TcpLine), against zor-scripted-server.

#include <gtest/gtest.h>

#include "bench/e2e/FlatDesktop.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"
#include "tests/support/Wait.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

  using namespace std::chrono_literals;

  // In the server's record: the viewer asked for Raw alone (a probe round
  // began) and later led with another encoding again (the round ended).
  bool roundEnded(const std::string& record) {
    size_t probe = record.find("SetEncodings 0,");
    return probe != std::string::npos && record.find("SetEncodings 16,", probe) != std::string::npos;
  }

  bool fullColour(const std::string& record) { return record.find("SetPixelFormat bpp=32") != std::string::npos; }

  const char* const desktopName = "scripted desktop";
  // Probes on a desktop 640 wide at 8 bpp: of 16 KB, 64 KB and 256 KB.
  const std::string firstProbe = "incremental=0 x=0 y=0 w=640 h=26 ";
  const std::string secondProbe = "incremental=0 x=0 y=0 w=640 h=103 ";
  const std::string mostProbe = "incremental=0 x=0 y=0 w=640 h=410 ";

  // Where the record holds part after position from; npos when nowhere.
  size_t after(const std::string& record, const std::string& part, size_t from) {
    return from == std::string::npos ? from : record.find(part, from);
  }

  // The desktop's top-level window once drawn, with the keyboard given to it.
  Window focusDesktop(e2e::TestScreen& screen) {
    Window top = None;
    zortest::waitUntil([&] {
      if (screen.findDesktopWindow(desktopName, 640, 480) == None) return false;
      for (Window w : screen.mappedTopLevels())
        if (screen.title(w).compare(0, strlen(desktopName), desktopName) == 0) top = w;
      return top != None;
    });
    if (top != None) screen.focus(top);
    return top;
  }

  void tap(e2e::TestScreen& screen) {
    screen.key(XK_a, true);
    screen.key(XK_a, false);
  }

  // Once the record holds part after position from, where it does.
  size_t waitFor(const e2e::ServerProcess& server, const std::string& part, size_t from = 0) {
    size_t at = std::string::npos;
    zortest::waitUntil([&] { return (at = after(server.record(), part, from)) != std::string::npos; });
    return at;
  }

  struct SlowClock {
    const char* name;
    const char* option;
  };

  void PrintTo(const SlowClock& c, std::ostream* os) { *os << c.name; }

  class RaisedLine : public testing::TestWithParam<SlowClock> {};

}

// A server on its own slow clock answers each probe half a second or more
// after it asked, while the meter empties: the answer to the next probe
// alone must pass a shaped line's burst. On a desktop whose whole screen is
// less than that in the colour level (640x480 at 8 bpp: 300 KB, as a
// virtual machine's console in a text mode), that probe cannot ask for
// 512 KB, and a line raised from 2 to 20 Mbit/s must still be found within
// two minutes.
TEST_P(RaisedLine, IsFoundOnASmallDesktopWithin2Minutes) {
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::TcpLine line({2000, 20});
    e2e::ServerProcess server({"--version", "4.1", "--size", "640x480", GetParam().option}, line);
    e2e::Viewer viewer(e2e::display(), {"Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    ASSERT_TRUE(zortest::waitUntil([&] { return roundEnded(server.record()); })) << server.record();
    ASSERT_FALSE(fullColour(server.record())) << "a 2 Mbit/s line taken as fast";
    line.setKbps(20000);
    EXPECT_TRUE(zortest::waitUntil([&] { return fullColour(server.record()); }, {}, 120s))
      << "no full colour within two minutes of the line's raise" << viewer.process.outputOnce();
  });
}

INSTANTIATE_TEST_SUITE_P(SlowClocks, RaisedLine,
                         testing::Values(SlowClock{"SlowTicks", "--slow-ticks"},
                                         SlowClock{"RefreshTicks", "--refresh-ticks"}),
                         [](const testing::TestParamInfo<SlowClock>& info) { return info.param.name; });

// A key ends the round under way once the probes out have come, and those
// answers are the round's too: the next round waits until the line has
// carried 125 times all of them. Behind a shaper's token bucket of 64 KB on
// 800 kbit/s, the round's first two probes (16 and 64 KB) come in the
// burst, and its third asks for 256 KB (410 rows of 640 at 8 bpp), whose
// answer takes some 2.6 s: the key comes then. The round's answers hold at
// least 336 KB, 125 times which even a line of 2000 kbit/s carries only in
// 168 s: no round begins within 160 s of the key.
TEST(ProbeRounds, AKeyDuringAProbeLeavesItsAnswerInTheNextRoundsWait) {
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::TcpLine::Config config{800, 50};
    config.bucketBytes = 64 * 1024;
    zortest::TcpLine line(config);
    e2e::ServerProcess server({"--version", "4.1", "--image", bench::flatDesktop(), "--encoding", "client", "--fill-solid"},
                              line);
    e2e::Viewer viewer(e2e::display(), {server.address()});
    e2e::TestScreen screen(e2e::display());
    ASSERT_NE(None, focusDesktop(screen));
    ASSERT_NE(std::string::npos, waitFor(server, mostProbe)) << server.record();
    tap(screen);
    const auto typed = std::chrono::steady_clock::now();
    size_t key = waitFor(server, "KeyEvent down=1");
    ASSERT_NE(std::string::npos, key) << server.record();
    const std::string record = server.record();
    // The viewer asks for the next probe once the answer before is whole.
    ASSERT_EQ(std::string::npos, after(record.substr(0, key), mostProbe, record.find(mostProbe) + 1))
      << "the key came after the first 256 KB probe's answer: " << record;
    bool probedAgain = zortest::waitUntil(
      [&] { return after(server.record(), firstProbe, key) != std::string::npos; }, {},
      std::chrono::duration_cast<std::chrono::milliseconds>(typed + 160s - std::chrono::steady_clock::now()));
    EXPECT_FALSE(probedAgain) << "a round began "
                              << std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now() - typed).count()
                              << " s after the key: " << server.record();
  });
}

// A key that comes once a probe's area has all come, while the update
// bringing it goes on (a server that adds its own record of the area after
// it), ends the round as well: the viewer asks for no probe after it, and
// the key's echo waits for no more answers than the one under way. Behind
// a shaper's token bucket the round's answers come fast enough to go on:
// the 64 KB probe's answer holds its area twice, 132 KB, of which the
// second half takes some 1.3 s at 400 kbit/s, when the key comes.
TEST(ProbeRounds, AKeyAsAProbesAreaHasComeEndsTheRound) {
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::TcpLine::Config config{400, 20};
    config.bucketBytes = 64 * 1024;
    zortest::TcpLine line(config);
    e2e::ServerProcess server(
      {"--version", "4.1", "--image", bench::flatDesktop(), "--encoding", "client", "--fill-solid", "--repeat-partial-answers"},
      line);
    e2e::Viewer viewer(e2e::display(), {"Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    e2e::TestScreen screen(e2e::display());
    ASSERT_NE(None, focusDesktop(screen));
    // A key first, so that the round watched begins with the desktop focused.
    tap(screen);
    size_t first = waitFor(server, "KeyEvent down=1");
    size_t probe = waitFor(server, secondProbe, first);
    ASSERT_NE(std::string::npos, probe) << server.record() << viewer.process.outputOnce();
    const auto asked = std::chrono::steady_clock::now();
    // The area's first copy has come some 0.7 s after the request, its second 2 s.
    std::this_thread::sleep_until(asked + 1200ms);
    tap(screen);
    size_t key = waitFor(server, "KeyEvent down=1", probe);
    size_t next = waitFor(server, "FramebufferUpdateRequest incremental=1", key);
    ASSERT_NE(std::string::npos, next) << server.record();
    const std::string record = server.record();
    EXPECT_EQ(std::string::npos, record.substr(key, next - key).find("incremental=0"))
      << "a probe asked for after the key: " << record.substr(probe) << viewer.process.outputOnce();
  });
}

// A relay on the viewer's machine that is put aside for a while after each
// request (an SSH forward on a busy machine) holds what the line brings
// meanwhile and passes it on in one lump. Behind a shaper's token bucket
// of 256 KB on 2 Mbit/s, 0.8 s of it holds the bucket's burst and 200 KB
// more, which the answer of a 512 KB probe (asked for after an answer the
// relay held) brings at once: a line of 2 Mbit/s must still keep the
// colour level.
TEST(ProbeRounds, ABucketBehindAStallingRelayIsNoFastLine) {
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  zortest::checkAtThePaceSetUp([&] {
    zortest::TcpLine::Config config{2000, 50};
    config.bucketBytes = 256 * 1024;
    config.tunnel = true;
    config.tunnelStallMs = 800;
    zortest::TcpLine line(config);
    e2e::ServerProcess server({"--version", "4.1", "--size", "1024x768", "--encoding", "client", "--fill-solid"}, line);
    e2e::Viewer viewer(e2e::display(), {"Log=*:stderr:30,AutoSelector:stderr:100", server.address()});
    ASSERT_TRUE(zortest::waitUntil([&] {
      std::string record = server.record();
      return roundEnded(record) || fullColour(record);
    })) << server.record();
    EXPECT_FALSE(fullColour(server.record())) << "a 2 Mbit/s line taken as fast" << viewer.process.outputOnce();
  });
}
