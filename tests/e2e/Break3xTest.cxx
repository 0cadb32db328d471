// Before 4.0 nothing ties an update to its request: a new pixel format may
// go out only once no update asked for in the old one can still come.
// Hostile 3.x servers that answer each request in their own time, against
// the built program: the session must end neither with a protocol error
// nor with a wrong picture.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/RunningSession.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/TcpLine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using e2e::count;
using e2e::display;

namespace {

  const std::string fullColour = "SetPixelFormat bpp=32 depth=24";
  // A session's end, with its reason, and the line-speed rounds show in
  // the viewer's output.
  const std::string closeLog = "Log=CConnection:stderr:100,AutoSelector:stderr:100";
  // The quality slider's level of full colour in ZRLE.
  const int fullColourLevel = 4;

  // The desktop served: blocks of colour, so that a strip read in the
  // wrong format shows; noisy, also speckled all over, so that no encoding
  // makes its picture small.
  struct ServedPicture {
    explicit ServedPicture(bool noisy = false) : image(640, 480, {0, 0, 255, 255}) {
      image.fill({20, 30, 300, 60}, {255, 0, 0, 255});
      image.fill({0, 200, 640, 80}, {255, 255, 255, 255});
      uint32_t seed = 1;
      for (int y = 0; noisy && y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
          seed = seed * 1103515245 + 12345;
          image.at(x, y) = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255};
        }
      image.savePpm(dir.at("served.ppm"));
    }
    std::string path() const { return dir.at("served.ppm"); }
    zortest::ScratchDir dir{"zorE2eBreak3x"};
    zortest::Image image;
  };

  // Full colour went out and was answered, and the served picture shows:
  // the session read every update in the format it was sent in. Told at
  // once when the viewer ended meanwhile.
  void expectFullColourShown(e2e::TestScreen& screen, const e2e::ServerProcess& server, e2e::Process& viewer,
                             const std::string& name, const zortest::Image& served) {
    auto running = [&] { return viewer.state() == "still running"; };
    // Whether check came to hold while the viewer ran.
    auto until = [&](const std::function<bool()>& check) {
      return e2e::pollUntil([&] { return !running() || check(); }) && running();
    };
    int w = 0, h = 0;
    Window desktop = None;
    bool asked = until([&] { return e2e::wholeRequestAfter(server.record(), fullColour, w, h); });
    EXPECT_TRUE(asked) << "no full colour: " << server.record().substr(0, 3000) << viewer.outputOnce();
    EXPECT_TRUE(asked && until([&] { return (desktop = screen.findDesktopWindow(name, w, h)) != None; }) &&
                until([&] { return screen.grab(desktop) == served; }))
      << viewer.outputOnce();
  }

  // Sets each control named to its value in the options window, closed
  // with Ok, as a user does.
  void setInOptions(e2e::RunningSession& run, const std::vector<std::pair<std::string, int>>& controls) {
    ASSERT_EQ("1\n", run.channel().command("menu cmisc_optionsdlg_f8menu"));
    ASSERT_TRUE(run.dialogShown("options"));
    for (const auto& control : controls)
      EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", control.first) + " " +
                                               std::to_string(control.second)));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
    ASSERT_TRUE(run.dialogShown("options", true));
  }

}

// A refresh from the menu goes out beside the incremental request the
// server holds on a still screen. The user chose full colour just before;
// the server answers the refresh, then the held request as the screen
// changes, before it reads what the viewer sent meanwhile. A new format
// sent once the refresh was answered had the held request's answer, in
// the old format, read in the new one.
TEST(Break3x, AFormatChosenBeforeARefreshWaitsForTheHeldRequestsAnswer) {
  ServedPicture served;
  for (const char* wait : {"2000"}) {
    for (const char* version : {"3.3", "3.7", "3.8"}) {
      SCOPED_TRACE(std::string("held ") + wait + " ms, " + version);
      e2e::RunningSession run({closeLog, "AutoSelect=0", "ColorLevel=pal8"},
                              {"--version", version, "--image", served.path(), "--answer-held-late",
                               "--held-late-wait", wait});
      ASSERT_TRUE(run.recorded("incremental=1"));
      // The quality slider at its full-colour level.
      ASSERT_NO_FATAL_FAILURE(setInOptions(run, {{"slider", fullColourLevel}}));
      EXPECT_EQ("1\n", run.channel().command("menu cmisc_refresh_f8menu"));
      expectFullColourShown(run.screen, run.server, run.viewer.process, e2e::RunningSession::desktopName,
                            served.image);
      EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
      EXPECT_EQ(0, run.viewer.process.finish());
    }
  }
}

// The same with automatic selection on a line that was slow and has
// become fast: the request after the refresh's answer (a line-speed probe
// when one is due) went out beside the held one, whose answer, the whole
// screen, was taken for it and showed the line fast; full colour then
// went out ahead of that request's answer in the old format. Before 4.0
// a round rides on an update: the refresh comes once the next is due.
TEST(Break3x, ALineFoundFastAfterARefreshWaitsForTheHeldRequestsAnswer) {
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  ServedPicture served;
  const std::string name = "zorE2e break3x";
  zortest::checkAtThePaceSetUp([&] {
    zortest::TcpLine line({2000, 20});
    e2e::ServerProcess server({"--image", served.path(), "--answer-held-late", "--name", name}, line);
    e2e::TestScreen screen(display());
    e2e::Viewer viewer(display(), {closeLog, "_EnableTest=1", server.address()});
    std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(viewer.process);
    // The first picture came slowly, and the session's request is held.
    ASSERT_TRUE(e2e::pollUntil([&] { return count(server.record(), "incremental=1") > 0; }))
      << server.record();
    ASSERT_EQ(0u, count(server.record(), fullColour)) << "the line was fast from the start";
    const std::string again = "probing again in ";
    std::string output;
    ASSERT_TRUE(e2e::pollUntil([&] { return (output = viewer.process.output()).find(again) != std::string::npos; }))
      << output;
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(output.substr(output.find(again) + again.size())) + 1));
    line.setKbps(0);
    EXPECT_EQ("1\n", channel->command("menu cmisc_refresh_f8menu"));
    expectFullColourShown(screen, server, viewer.process, name, served.image);
    EXPECT_EQ("1\n", channel->command("menu cmisc_closeconn_f8menu"));
    EXPECT_EQ(0, viewer.process.finish());
  });
}

// A line-speed probe whose area does not all come in an update before a
// size change: the server answered all of it but the last row, which
// comes 8 s later in the format the probe was asked in, or merged it into
// a mode change's new picture. Past the 5 s the viewer waits for the
// rest, it asked for updates without end (giving the probe up again at
// every turn); in the first case, when the answers had shown the line
// fast, full colour went out ahead of the late row, which the viewer then
// read in the new format.
// Had the user turned automatic selection off and chosen full colour
// meanwhile, the viewer never gave the probe up: it sent nothing more
// and spun on its timer.
TEST(Break3x, AProbeLeftUnansweredBringsNoRequestStormNorAFormatAheadOfItsRest) {
  ServedPicture served;
  struct Case {
    const char* name;
    std::vector<std::string> server;
    zortest::Rect shown;
    bool chooseFullColour;
  } cases[] = {
    {"last row late", {"--late-probe-row", "8000"}, {0, 0, 640, 480}, false},
    {"mode change", {"--resize-for-probe", "600x440"}, {0, 0, 600, 440}, false},
    {"full colour chosen after a mode change", {"--resize-for-probe", "600x440"}, {0, 0, 600, 440}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> server = {"--image", served.path(), "--late-replies", "20"};
    server.insert(server.end(), c.server.begin(), c.server.end());
    e2e::RunningSession run({closeLog}, server);
    ASSERT_TRUE(run.recorded("incremental=0 x=0 y=0 w=640 h=", 2)) << run.server.record();
    if (c.chooseFullColour) {
      ASSERT_NO_FATAL_FAILURE(setInOptions(run, {{"AutoSelect", 0}, {"slider", fullColourLevel}}));
    }
    expectFullColourShown(run.screen, run.server, run.viewer.process, e2e::RunningSession::desktopName,
                          served.image.crop(c.shown));
    EXPECT_LT(count(run.server.record(), "incremental=1"), 10u) << run.viewer.process.outputOnce();
    EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
    EXPECT_EQ(0, run.viewer.process.finish());
  }
}

// The server follows its first answer at once with an update nobody asked
// for, the whole picture again, and answers the viewer's next request
// only after the viewer's next message, in the format it came in. That
// update already waited unread when the request went out, yet it was
// taken for the request's answer: the bytes of both pictures showed the
// line fast and full colour went out ahead of the real answer, which the
// viewer then read in the new format ("invalid message type").
TEST(Break3x, AnUpdateWaitingUnreadAsARequestGoesOutIsNotItsAnswer) {
  ServedPicture served;
  for (const char* version : {"3.3", "3.7", "3.8"}) {
    SCOPED_TRACE(version);
    e2e::RunningSession run({closeLog}, {"--version", version, "--image", served.path(), "--late-replies", "20",
                                         "--repeat-first-answer"});
    expectFullColourShown(run.screen, run.server, run.viewer.process, e2e::RunningSession::desktopName,
                          served.image);
    EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
    EXPECT_EQ(0, run.viewer.process.finish());
  }
}

// Just before the server reads the first line-speed probe, it sends the
// whole picture as an update nobody asked for, and answers the probe only
// after the viewer's next message, in the format it came in. That update
// cannot be the probe's answer, yet it was taken for it: its bytes showed
// the line fast and full colour went out ahead of the probe's answer,
// which the viewer then read in the new format. Such an update comes
// - in an encoding the probe did not list (it was encoded for the list
//   before the probe's Raw alone, before the server read the probe);
// - after a size change to the size the desktop has (a mode change: the
//   picture after it may be what the server sent before it read the probe).
TEST(Break3x, AnUpdateThatCannotAnswerTheProbeIsNotTakenForItsAnswer) {
  ServedPicture served(true);
  struct Case {
    const char* name;
    std::vector<std::string> server;
  } cases[] = {
    {"another encoding", {"--encoding", "client", "--unasked-before-probe"}},
    {"a size change to the same size", {"--resize-before-probe", "640x480"}},
  };
  for (const Case& c : cases) {
    for (const char* version : {"3.3", "3.7", "3.8"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + version);
      std::vector<std::string> server = {"--version", version, "--image", served.path(), "--late-replies", "20"};
      server.insert(server.end(), c.server.begin(), c.server.end());
      e2e::RunningSession run({closeLog}, server);
      expectFullColourShown(run.screen, run.server, run.viewer.process, e2e::RunningSession::desktopName,
                            served.image);
      EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
      EXPECT_EQ(0, run.viewer.process.finish());
    }
  }
}
