#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Image.h"
#include "tests/support/Png.h"
#include "tests/support/RealWindowManager.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WirePixelFormat.h"
#include "tests/support/Xvfb.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

// The viewer as a user sees it: the desktop's pixels in its window, typing
// and clicking in that window, and the clipboard between the two sides.

using e2e::display;

namespace {

  // An odd size, so that every encoding's tiles and bands end in a part.
  const int width = 203, height = 157;

  // The record line of the viewer's request for the whole desktop.
  std::string updateRequest(bool incremental, int w = width, int h = height) {
    return "FramebufferUpdateRequest incremental=" + std::to_string(incremental) +
           " x=0 y=0 w=" + std::to_string(w) + " h=" + std::to_string(h) + " formatChange=0";
  }

  std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Whether every line of wanted appears in the record, in that order.
  bool inOrder(const std::string& record, const std::vector<std::string>& wanted) {
    size_t next = 0;
    for (const std::string& line : lines(record))
      if (next < wanted.size() && line == wanted[next]) next++;
    return next == wanted.size();
  }

  // The scripted server serving the test pattern under a desktop name.
  struct Server : e2e::ServerProcess {
    Server(const std::string& name, std::vector<std::string> options, int w, int h)
      : e2e::ServerProcess(withPicture(name, options, w, h)) {}
    static std::vector<std::string> withPicture(const std::string& name,
                                                std::vector<std::string> options, int w, int h) {
      options.insert(options.end(), {"--name", name, "--size", std::to_string(w) + "x" + std::to_string(h)});
      return options;
    }
    bool waitFor(const std::vector<std::string>& wanted) const {
      return e2e::pollUntil([&] { return inOrder(record(), wanted); });
    }
  };

  // A SetEncodings record line naming Raw as its only picture encoding.
  bool rawAlone(const std::string& line) {
    const std::string head = "SetEncodings 0";
    if (line.compare(0, head.size(), head) != 0) return false;
    std::istringstream rest(line.substr(head.size()));
    for (std::string item; std::getline(rest, item, ',');)
      if (!item.empty() && std::stoi(item) >= 0) return false;
    return true;
  }

  // A viewer showing the server's desktop in full colour, pixel for pixel.
  struct Session {
    Session(const std::string& name, const std::vector<std::string>& serverOptions,
            const std::vector<std::string>& viewerOptions = {}, int w = width, int h = height)
      : server(name, serverOptions, w, h), screen(display()),
        viewer(display(), withOptions(viewerOptions)), name(name), w(w), h(h) {}

    std::vector<std::string> withOptions(std::vector<std::string> options) const {
      // A session ends when its server hangs up, unless the test reconnects.
      bool reconnects = std::find(options.begin(), options.end(), "AutoReconnect=1") != options.end();
      if (!reconnects) options.push_back("AutoReconnect=0");
      // Full colour as it stands, unless the test lets the viewer choose.
      bool chooses = std::any_of(options.begin(), options.end(), [](const std::string& o) {
        return o.rfind("AutoSelect=", 0) == 0;
      });
      if (!chooses) options.insert(options.end(), {"AutoSelect=0", "FullColor=1"});
      bool logs = std::any_of(options.begin(), options.end(), [](const std::string& o) {
        return o.rfind("Log=", 0) == 0;
      });
      if (!logs) options.push_back("Log=*:stderr:30");
      options.push_back(server.address());
      return options;
    }

    // The desktop window once the first update is drawn, or None: after
    // that update the viewer asks for the next, incremental one. By then
    // the new-connection window, which showed the attempt, has gone too.
    Window waitForDesktop() {
      if (!server.waitFor({updateRequest(false, w, h), updateRequest(true, w, h)})) return None;
      Window desktop = None;
      e2e::pollUntil([&] { return (desktop = screen.findDesktopWindow(name, w, h)) != None; });
      e2e::pollUntil([&] { return screen.mappedTopLevels().size() == 1; });
      return desktop;
    }

    // The line-speed row of Connection Information, opened through the
    // session menu (the viewer needs _EnableTest=1); the window is saved
    // to the build folder as png.
    std::string lineSpeed(const std::string& png) {
      Window desktop = waitForDesktop();
      if (desktop == None) return "no desktop";
      screen.moveTo(desktop, 20, 20);
      screen.focus(desktop);
      screen.key(XK_F8, true);
      screen.key(XK_F8, false);
      // "Connection &Info..." by its letter, once the menu shows.
      if (!e2e::pollUntil([&] { return screen.mappedTopLevels().size() == 2; })) return "no menu";
      screen.key(XK_i, true);
      screen.key(XK_i, false);
      Window info = screen.topLevel("Zor Viewer - Connection Information");
      std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(viewer.process);
      if (info == None || !channel || !channel->connected()) return "no information window";
      std::string speed = e2e::stateValue(*channel, "infodlg.vlay.7.value", "label");
      zortest::savePng(screen.grab(info), e2e::buildPath("tests/e2e/" + png));
      return speed;
    }

    // Ends the session from the server's side; the viewer's exit status.
    int end(std::string* log) {
      server.hangUp();
      return viewer.process.finish(log);
    }

    Server server;
    e2e::TestScreen screen;
    e2e::Viewer viewer;
    std::string name;
    int w, h;  // the desktop's size
  };

  // Mean and largest difference of any channel between two pictures,
  // outside the area ignored.
  struct Difference {
    double mean = 0;
    int largest = 0;
    int firstX = -1, firstY = -1;
  };

  Difference compare(const zortest::Image& a, const zortest::Image& b,
                     const zortest::Rect& ignored = {}) {
    Difference d;
    if (a.width() != b.width() || a.height() != b.height()) {
      d.mean = d.largest = 255;
      return d;
    }
    double sum = 0;
    long counted = 0;
    for (int y = 0; y < a.height(); y++)
      for (int x = 0; x < a.width(); x++) {
        if (x >= ignored.x && x < ignored.x + ignored.w && y >= ignored.y &&
            y < ignored.y + ignored.h)
          continue;
        counted++;
        const zortest::Rgba &p = a.at(x, y), &q = b.at(x, y);
        for (int c : {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) {
          sum += c;
          if (c > 0 && d.firstX < 0) {
            d.firstX = x;
            d.firstY = y;
          }
          d.largest = std::max(d.largest, c);
        }
      }
    d.mean = counted ? sum / (3.0 * counted) : 0;
    return d;
  }

}

// Every encoding the server speaks puts the served picture in the window:
// the lossless ones exactly, the JPEG-based ones close to it where the
// picture is not noise (no JPEG keeps that).
TEST(ViewerViewing, DesktopWindowShowsTheServedPictureInEveryEncoding) {
  struct Case {
    const char* encoding;
    bool lossy;
  } cases[] = {
    {"raw", false}, {"rre", false}, {"hextile", false}, {"zlib", false},
    {"trle", false}, {"zrle", false}, {"jpeg", true}, {"jrle", true},
  };
  const zortest::Image served = zortest::Image::testPattern(width, height);
  const zortest::Rect noise{width / 2, height / 2, width - width / 2, height - height / 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    Session session(std::string("zorE2e ") + c.encoding, {"--encoding", c.encoding});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    Difference d;
    bool close = e2e::pollUntil([&] {
      if (!c.lossy) return (d = compare(session.screen.grab(desktop), served)).largest == 0;
      d = compare(session.screen.grab(desktop), served, noise);
      return d.mean <= 3;
    });
    EXPECT_TRUE(close) << "mean difference " << d.mean << ", largest " << d.largest
                       << ", first at " << d.firstX << "," << d.firstY;
    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }
}

// A server format of fewer bits a pixel than the screen's is taken over
// as it is: the window shows the picture as that format holds it, within
// the rounding of widening each channel back to 8 bits.
TEST(ViewerViewing, DesktopWindowShowsTheSmallerServerFormatsItTakesOver) {
  struct Case {
    const char* format;
    const char* encoding;
  } cases[] = {
    {"rgb565", "zrle"}, {"rgb565be", "hextile"}, {"rgb555", "trle"},
    {"rgb888p24", "raw"}, {"bgr233", "rre"}, {"pal8", "zlib"},
  };
  const zortest::Image served = zortest::Image::testPattern(width, height);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.encoding);
    zortest::WirePixelFormat pf;
    ASSERT_TRUE(zortest::WirePixelFormat::fromName(c.format, pf));
    zortest::Image held(width, height);
    std::vector<zortest::MapEntry> map = pf.colourMap();
    auto widen = [](uint32_t pixel, int shift, int max) {
      return static_cast<uint8_t>(((pixel >> shift & max) * 255 + max / 2) / max);
    };
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const zortest::Rgba& p = served.at(x, y);
        uint32_t pixel = pf.pack(p.r, p.g, p.b);
        if (pf.trueColour)
          held.at(x, y) = {widen(pixel, pf.redShift, pf.redMax),
                           widen(pixel, pf.greenShift, pf.greenMax),
                           widen(pixel, pf.blueShift, pf.blueMax), 255};
        else
          held.at(x, y) = {static_cast<uint8_t>(map.at(pixel).red >> 8),
                           static_cast<uint8_t>(map.at(pixel).green >> 8),
                           static_cast<uint8_t>(map.at(pixel).blue >> 8), 255};
      }

    Session session(std::string("zorE2e ") + c.format,
                    {"--format", c.format, "--encoding", c.encoding});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    Difference d;
    EXPECT_TRUE(e2e::pollUntil([&] {
      return (d = compare(session.screen.grab(desktop), held)).largest <= 2;
    })) << "mean difference " << d.mean << ", largest " << d.largest << ", first at "
        << d.firstX << "," << d.firstY;
    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }
}

// With automatic selection, and a server that replies to nothing within
// 2 ms, the viewer measures the line with probes of Raw pixels, the first
// about 16 KB from the top, after its first full request; on loopback two
// answers of 128 KB or more show the line fast and the viewer switches to
// full colour: the window then shows the served picture exactly. It is so
// whatever the server's version, for a server whose desktop changes mode
// at once (it answers the first request with the size change alone and
// then the whole still screen) and for one that sends one-colour areas in
// a fill encoding whenever the client lists one (a flat desktop with a
// window on it): each probe lists Raw as its only picture encoding. On a
// slow line the viewer keeps the colour level.
TEST(ViewerViewing, AutomaticSelectionMeasuresTheLineAndThenShowsFullColour) {
  // Large enough that an answer can time the line.
  const int w = 640, h = 480;
  // Flat colours the 8-bit level does not hold, larger before the change.
  zortest::Image before(w + 37, h + 23, {37, 113, 201, 255});
  before.fill({20, 30, 90, 60}, {201, 77, 13, 255});
  const zortest::Image served = before.crop({0, 0, w, h});
  // A flat desktop with a terminal window below the first probe's rows.
  zortest::Image flat(w, h, {32, 128, 64, 255});
  flat.fill({30, 96, 150, 52}, {12, 12, 12, 255});
  for (int line = 0; line < 4; line++)
    flat.fill({36, 102 + 10 * line, 40 + 25 * line, 4}, {230, 230, 230, 255});
  zortest::ScratchDir dir("zorE2eProbe");
  before.savePpm(dir.at("before.ppm"));
  served.savePpm(dir.at("served.ppm"));
  flat.savePpm(dir.at("flat.ppm"));
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const std::string probeHead = "FramebufferUpdateRequest incremental=0 x=0 y=0 w=" + std::to_string(w) + " h=";
  // About 16 KB of 8-bit pixels from the top.
  const std::string firstProbe = probeHead + "26 formatChange=0";
  const std::string fullColour =
    "SetPixelFormat bpp=32 depth=24 bigEndian=0 trueColour=1 max=255,255,255 shift=16,8,0 alpha=0,0";
  struct Case {
    const char* name;
    std::vector<std::string> server;
    bool fullColour;
    bool flat;
  } cases[] = {
    {"zorE2e probe 3.3", {"--version", "3.3"}, true, false},
    {"zorE2e probe 3.8", {}, true, false},
    {"zorE2e probe 4.1", {"--version", "4.1"}, true, false},
    {"zorE2e probe after resize", {"--image", dir.at("before.ppm"), "--resize-first", size}, true, false},
    {"zorE2e probe after resize, slow line",
     {"--image", dir.at("before.ppm"), "--resize-first", size, "--throttle", "800"}, false, false},
    {"zorE2e probe filled 3.3", {"--version", "3.3"}, true, true},
    {"zorE2e probe filled 3.8", {}, true, true},
    {"zorE2e probe filled 4.1", {"--version", "4.1"}, true, true},
    {"zorE2e probe filled, slow line", {"--throttle", "800"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> serverOptions = {"--encoding", "client", "--late-replies", "3"};
    if (c.flat) serverOptions.insert(serverOptions.end(), {"--image", dir.at("flat.ppm"), "--fill-solid"});
    else serverOptions.insert(serverOptions.end(), {"--image", dir.at("served.ppm")});
    serverOptions.insert(serverOptions.end(), c.server.begin(), c.server.end());
    Session session(c.name, serverOptions, {"AutoSelect=1", "_EnableTest=1"}, w, h);
    std::vector<std::string> wanted = {firstProbe};
    if (c.fullColour) wanted.insert(wanted.end(), {fullColour, updateRequest(false, w, h)});
    wanted.push_back(updateRequest(true, w, h));
    ASSERT_TRUE(session.server.waitFor(wanted)) << session.server.record();
    // Each probe lists Raw as its only picture encoding, the cursor and
    // size pseudo-encodings kept, and the next request lists again (Raw
    // for the next probe, or the full list back). None follows full colour.
    std::vector<std::string> record = lines(session.server.record());
    bool inFullColour = false;
    std::string lastList;
    for (size_t i = 1; i < record.size(); i++) {
      inFullColour = inFullColour || record[i] == fullColour;
      if (record[i].rfind("SetEncodings ", 0) == 0) lastList = record[i];
      if (!rawAlone(record[i - 1])) continue;
      EXPECT_FALSE(inFullColour) << session.server.record();
      ASSERT_LT(i + 1, record.size());
      EXPECT_EQ(0u, record[i].rfind(probeHead, 0)) << session.server.record();
      EXPECT_EQ(0u, record[i + 1].rfind("SetEncodings ", 0)) << session.server.record();
    }
    EXPECT_FALSE(rawAlone(lastList)) << session.server.record();
    if (c.fullColour) {
      Window desktop = session.waitForDesktop();
      ASSERT_NE(None, desktop) << session.server.record();
      const zortest::Image& picture = c.flat ? flat : served;
      Difference d;
      EXPECT_TRUE(e2e::pollUntil([&] {
        return (d = compare(session.screen.grab(desktop), picture)).largest == 0;
      })) << "mean difference " << d.mean << ", largest " << d.largest;
    }
    if (c.flat) {
      // Connection Information shows the line speed measured.
      std::string speed = session.lineSpeed(c.fullColour ? "connection-info-fast.png" : "connection-info-slow.png");
      EXPECT_LT(0, atoi(speed.c_str())) << speed;
      EXPECT_NE(std::string::npos, speed.find(" kbit/s (RTT ~")) << speed;
    }
    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
    EXPECT_EQ(c.fullColour, log.find("Requesting full colour") != std::string::npos) << log;
  }
}

// A size change that meets the format change automatic selection decides
// on: a 4.x server answering the flagged whole request of the handshake
// with size changes alone, written with the sync's reply in one write, and
// a plain server whose answers end with a size change while the viewer
// asks in the colour map, the answer that decides full colour among them.
// Both take effect and the session goes on: full colour at the last size,
// the picture exact (scaled to a size of its own, a flat one stays flat).
TEST(ViewerViewing, ASizeChangeMeetingTheChosenFormatTakesEffectWithIt) {
  const int w = 640, h = 480;
  const zortest::Rgba blue{37, 113, 201, 255};
  zortest::Image served(w, h, blue);
  served.fill({20, 30, 90, 60}, {201, 77, 13, 255});
  // Shown only at the sizes that reach the corner.
  served.fill({590, 420, 50, 60}, {90, 200, 40, 255});
  zortest::ScratchDir dir("zorE2eSizeFormat");
  served.savePpm(dir.at("served.ppm"));
  zortest::Image(w, h, blue).savePpm(dir.at("flat.ppm"));
  const std::string fullColour = "SetPixelFormat bpp=32 depth=24";
  struct Case {
    const char* name;
    std::vector<std::string> server;
    const char* scaling;  // the viewer's window size when scaled to one
    int shownW, shownH;
  } cases[] = {
    {"zorE2e resized handshake 4.1", {"--version", "4.1", "--resize-on-format-change", "600x440"}, nullptr, 0, 0},
    {"zorE2e resized twice handshake 4.1", {"--version", "4.1", "--resize-on-format-change", "700x500,600x440"},
     nullptr, 0, 0},
    {"zorE2e resized handshake 4.1 scaled", {"--version", "4.1", "--resize-on-format-change", "600x440"},
     "Scaling=500x400", 500, 400},
    {"zorE2e resized answers 3.8", {"--resize-mapped-answers", "600x440,620x460"}, nullptr, 0, 0},
    {"zorE2e resized answers 3.3", {"--version", "3.3", "--resize-mapped-answers", "600x440,700x500"}, nullptr, 0, 0},
    // Scaled, the window keeps no picture at a new size and asks for the
    // whole, which before 4.0 nothing ties to its answer.
    {"zorE2e resized probes 3.8 scaled", {"--resize-partial-answers", "600x440,620x460"}, "Scaling=500x400", 500,
     400},
    {"zorE2e resized probes 3.3 scaled", {"--version", "3.3", "--resize-partial-answers", "620x460,600x440"},
     "Scaling=500x400", 500, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> serverOptions = {"--encoding", "client", "--late-replies", "3", "--image",
                                              dir.at(c.scaling ? "flat.ppm" : "served.ppm")};
    serverOptions.insert(serverOptions.end(), c.server.begin(), c.server.end());
    std::vector<std::string> viewerOptions = {"AutoSelect=1"};
    if (c.scaling) viewerOptions.push_back(c.scaling);
    Session session(c.name, serverOptions, viewerOptions, w, h);
    session.viewer.process.failOnUnaskedEnd();
    int sizeW = 0, sizeH = 0;
    ASSERT_TRUE(e2e::pollUntil([&] {
      return e2e::wholeRequestAfter(session.server.record(), fullColour, sizeW, sizeH);
    })) << session.server.record() << session.viewer.process.outputOnce();
    if (!c.scaling) {
      EXPECT_NE(std::make_pair(w, h), std::make_pair(sizeW, sizeH)) << "no size change met it";
    }
    int shownW = c.scaling ? c.shownW : sizeW, shownH = c.scaling ? c.shownH : sizeH;
    Window desktop = None;
    ASSERT_TRUE(e2e::pollUntil([&] {
      return (desktop = session.screen.findDesktopWindow(c.name, shownW, shownH)) != None;
    })) << shownW << "x" << shownH << session.viewer.process.outputOnce();
    const zortest::Image expected =
      c.scaling ? zortest::Image(shownW, shownH, blue) : served.crop({0, 0, sizeW, sizeH});
    Difference d;
    EXPECT_TRUE(e2e::pollUntil([&] {
      return (d = compare(session.screen.grab(desktop), expected)).largest == 0;
    })) << "mean difference " << d.mean << ", largest " << d.largest << ", first at " << d.firstX << ","
        << d.firstY << session.viewer.process.outputOnce();
    // The session goes on: the next request is an incremental one.
    EXPECT_TRUE(e2e::pollUntil([&] {
      std::string record = session.server.record();
      return record.find("incremental=1", record.find(fullColour)) != std::string::npos;
    })) << session.server.record();
    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
    EXPECT_EQ(std::string::npos, log.find("AssertionFail")) << log;
  }
}

namespace {

  // What the test does in the desktop window and what the server must then
  // record: pointer positions in desktop pixels, button masks and key
  // symbols.
  struct InputStep {
    std::function<void(e2e::TestScreen&, Window)> act;
    const char* recorded;
  };

  std::vector<InputStep> inputScript() {
    auto move = [](int x, int y) {
      return [=](e2e::TestScreen& s, Window w) { s.moveTo(w, x, y); };
    };
    auto button = [](unsigned int n, bool down) {
      return [=](e2e::TestScreen& s, Window) { s.button(n, down); };
    };
    auto key = [](unsigned long sym, bool down) {
      return [=](e2e::TestScreen& s, Window) { s.key(sym, down); };
    };
    return {
      {move(40, 50), "PointerEvent mask=0 x=40 y=50"},
      {button(1, true), "PointerEvent mask=1 x=40 y=50"},
      {button(1, false), "PointerEvent mask=0 x=40 y=50"},
      {move(150, 120), "PointerEvent mask=0 x=150 y=120"},
      {button(3, true), "PointerEvent mask=4 x=150 y=120"},
      {button(3, false), "PointerEvent mask=0 x=150 y=120"},
      // A drag with the left button, then the wheel.
      {move(100, 60), "PointerEvent mask=0 x=100 y=60"},
      {button(1, true), "PointerEvent mask=1 x=100 y=60"},
      {move(120, 70), "PointerEvent mask=1 x=120 y=70"},
      {button(1, false), "PointerEvent mask=0 x=120 y=70"},
      {button(4, true), "PointerEvent mask=8 x=120 y=70"},
      {button(4, false), "PointerEvent mask=0 x=120 y=70"},
      {key(XK_a, true), "KeyEvent down=1 key=0x61"},
      {key(XK_a, false), "KeyEvent down=0 key=0x61"},
      {key(XK_Shift_L, true), "KeyEvent down=1 key=0xffe1"},
      {key(XK_a, true), "KeyEvent down=1 key=0x41"},
      {key(XK_a, false), "KeyEvent down=0 key=0x41"},
      {key(XK_Shift_L, false), "KeyEvent down=0 key=0xffe1"},
      {key(XK_Return, true), "KeyEvent down=1 key=0xff0d"},
      {key(XK_Return, false), "KeyEvent down=0 key=0xff0d"},
    };
  }

  // Plays the script in the focused desktop window: paced, each step waits
  // for the one before to be recorded; else all at once, as fast hands do.
  void playInput(bool paced) {
    Session session(paced ? "zorE2e input" : "zorE2e input burst", {});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    session.screen.focus(desktop);

    std::vector<std::string> recorded;
    for (const InputStep& step : inputScript()) {
      step.act(session.screen, desktop);
      recorded.push_back(step.recorded);
      if (paced) {
        ASSERT_TRUE(session.server.waitFor(recorded)) << step.recorded << "\n"
                                                      << session.server.record();
      }
    }
    EXPECT_TRUE(session.server.waitFor(recorded)) << session.server.record();
    // In that order and nothing else.
    std::vector<std::string> input;
    for (const std::string& line : lines(session.server.record()))
      if (line.compare(0, 8, "KeyEvent") == 0 || line.compare(0, 12, "PointerEvent") == 0)
        input.push_back(line);
    EXPECT_EQ(recorded, input);

    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }

}

TEST(ViewerViewing, KeysAndClicksInTheWindowReachTheServer) {
  playInput(true);
}

TEST(ViewerViewing, BurstOfMotionAndClicksReachesTheServerInOrder) {
  playInput(false);
}

namespace {

  // Moves the pointer over the desktop, which makes a server started with
  // --cut-text-on-input send its text; it follows the text with an update,
  // and the request after that one shows the text handled. Whether that
  // request came. Two places: the pointer may rest on one already.
  bool moveForCutText(Session& session, Window desktop) {
    session.screen.moveTo(desktop, 60, 60);
    session.screen.moveTo(desktop, 70, 70);
    return e2e::pollUntil([&] {
      std::vector<std::string> record = lines(session.server.record());
      auto input = std::find_if(record.begin(), record.end(), [](const std::string& line) {
        return line.compare(0, 12, "PointerEvent") == 0;
      });
      return std::find(input, record.end(), updateRequest(true)) != record.end();
    });
  }

}

// Text the server cuts becomes both local selections while the window has
// the focus or has just lost it; a window that never had it leaves the
// selections alone.
TEST(ViewerViewing, ServerCutTextBecomesTheLocalSelectionsOnlyWithTheFocus) {
  struct Case {
    const char* name;
    bool focused, leaves, taken;
  } cases[] = {
    {"zorE2e server cut focused", true, false, true},
    // A grace period long enough for any machine.
    {"zorE2e server cut after focus", true, true, true},
    {"zorE2e server cut never focused", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.name, {"--cut-text", "served text", "--cut-text-on-input"},
                    {"ServerClipboardGraceTime=600000"});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    e2e::TestScreen& screen = session.screen;
    // The focus first: the pointer event that makes the server cut its text
    // follows it.
    if (c.focused) screen.focus(desktop);
    if (c.leaves) screen.focus(None);
    ASSERT_TRUE(moveForCutText(session, desktop)) << session.server.record();

    Atom clipboard = screen.atom("CLIPBOARD");
    if (c.taken) {
      EXPECT_TRUE(e2e::pollUntil([&] {
        return XGetSelectionOwner(screen.display(), XA_PRIMARY) != None &&
               XGetSelectionOwner(screen.display(), clipboard) != None;
      })) << session.server.record();
      EXPECT_EQ("served text", screen.readSelection(XA_PRIMARY));
      EXPECT_EQ("served text", screen.readSelection(clipboard));
    } else {
      // A pointer event taken from the display after that: whatever the
      // viewer asked of the display before has reached it.
      screen.moveTo(desktop, 90, 90);
      ASSERT_TRUE(session.server.waitFor({"PointerEvent mask=0 x=90 y=90"}))
          << session.server.record();
      EXPECT_EQ(None, XGetSelectionOwner(screen.display(), XA_PRIMARY));
      EXPECT_EQ(None, XGetSelectionOwner(screen.display(), clipboard));
    }

    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }
}

// The local selection is looked at when the window gains the focus: the
// newer of PRIMARY and CLIPBOARD goes to the server; what was selected
// before the viewer started is not sent.
TEST(ViewerViewing, NewerLocalSelectionIsSentWhenTheWindowGainsTheFocus) {
  e2e::TestScreen local(display());
  Atom clipboard = local.atom("CLIPBOARD"), timestamp = local.atom("TIMESTAMP");
  local.own(XA_PRIMARY, "selected before");
  local.own(clipboard, "selected before");

  Session session("zorE2e local cut", {});
  // Starting, the viewer notes the times of both selections, CLIPBOARD's
  // last.
  ASSERT_TRUE(e2e::pollUntil([&] {
    local.serve();
    return local.served().count({clipboard, timestamp}) == 1;
  }));
  Window desktop = session.waitForDesktop();
  ASSERT_NE(None, desktop) << session.server.record();

  local.own(clipboard, "copied later");
  session.screen.focus(desktop);
  EXPECT_TRUE(e2e::pollUntil([&] {
    local.serve();
    return inOrder(session.server.record(), {"ClientCutText text=copied later"});
  })) << session.server.record();

  std::string log;
  EXPECT_EQ(0, session.end(&log)) << log;
  EXPECT_EQ(std::string::npos, session.server.record().find("selected before"))
      << session.server.record();
}

// Once the server's text has arrived the viewer owns both selections; a
// program that then copies to CLIPBOARD alone leaves it PRIMARY. Gaining
// the focus, the viewer skips the selection it owns, whichever it would
// rather send, and the local copy reaches the server.
TEST(ViewerViewing, ALocalCopyIsSentWhileTheViewerStillOwnsPrimary) {
  for (const char* sendPrimary : {"SendPrimary=1", "SendPrimary=0"}) {
    SCOPED_TRACE(sendPrimary);
    Session session(std::string("zorE2e local copy ") + sendPrimary,
                    {"--cut-text", "served text", "--cut-text-on-input"}, {sendPrimary});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    e2e::TestScreen& screen = session.screen;
    Atom clipboard = screen.atom("CLIPBOARD");
    screen.focus(desktop);
    screen.moveTo(desktop, 60, 60);
    screen.moveTo(desktop, 70, 70);
    ASSERT_TRUE(e2e::pollUntil([&] {
      return XGetSelectionOwner(screen.display(), XA_PRIMARY) != None &&
             XGetSelectionOwner(screen.display(), clipboard) != None;
    })) << session.server.record();
    ASSERT_EQ("served text", screen.readSelection(XA_PRIMARY));
    screen.focus(None);

    e2e::TestScreen local(display());
    local.own(clipboard, "copied locally");
    ASSERT_NE(None, XGetSelectionOwner(screen.display(), XA_PRIMARY));
    screen.focus(desktop);
    EXPECT_TRUE(e2e::pollUntil([&] {
      local.serve();
      return inOrder(session.server.record(), {"ClientCutText text=copied locally"});
    })) << session.server.record();
    EXPECT_EQ(std::string::npos, session.server.record().find("ClientCutText text=served text"))
        << session.server.record();

    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }
}

namespace {

  // The command-line copy tool copying to CLIPBOARD as a user does from a
  // shell: each copy is a process of its own until another program takes
  // the selection. It tells no time for its selection.
  struct CopyTool {
    static constexpr const char* path = "/usr/bin/xclip";
    static bool present() { return access(path, X_OK) == 0; }

    CopyTool(Session& session, Window desktop)
      : session(session), desktop(desktop), clipboard(session.screen.atom("CLIPBOARD")) {}

    // Whether the copy took CLIPBOARD.
    bool copy(const std::string& text) {
      Display* d = session.screen.display();
      Window before = XGetSelectionOwner(d, clipboard);
      dir.write("copied.txt", text);
      copies.emplace_back(new e2e::Process(
        path, {"-selection", "clipboard", "-i", "-quiet", dir.at("copied.txt")},
        {{"DISPLAY", display()}}));
      return e2e::pollUntil([&] {
        Window now = XGetSelectionOwner(d, clipboard);
        return now != None && now != before;
      });
    }

    // Whether the last copy ended, as it does once CLIPBOARD is taken.
    bool lastEnded() { return copies.back()->finishWithin(zortest::kEventDeadline.count()) == 0; }

    // The user leaves the viewer and comes back, while serve answers what
    // other programs are asked; whether the viewer read the tool's text,
    // which it does once at each focus and which shows its look over.
    bool refocus(const std::function<void()>& serve = [] {}) {
      size_t before = reads();
      session.screen.focus(None);
      session.screen.focus(desktop);
      return e2e::pollUntil([&] {
        serve();
        return reads() > before;
      });
    }

    size_t reads() { return e2e::count(session.viewer.process.output(), "read CLIPBOARD selection"); }

    Session& session;
    Window desktop;
    Atom clipboard;
    zortest::ScratchDir dir{"zorE2eCopy"};
    std::vector<std::unique_ptr<e2e::Process>> copies;
  };

}

// The command-line copy tool copies to CLIPBOARD, telling no time when
// asked for one. Its text reaches the server when the viewer gains the
// focus, while nobody owns PRIMARY or an older PRIMARY tells its time,
// whatever SendPrimary says; a focus with nothing new, or the same text
// copied again, sends nothing more; of two copies between two focuses,
// the last goes.
TEST(ViewerViewing, ACopyByTheCommandLineToolReachesTheServer) {
  ASSERT_TRUE(CopyTool::present()) << CopyTool::path << " is missing (scripts/packages.txt)";
  const struct Case {
    bool olderPrimary;
    const char* sendPrimary;
  } cases[] = {
    {false, "SendPrimary=1"},
    {true, "SendPrimary=1"},
    {false, "SendPrimary=0"},
    {true, "SendPrimary=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.olderPrimary ? "older PRIMARY, " : "no PRIMARY, ") + c.sendPrimary);
    e2e::TestScreen local(display());
    Atom timestamp = local.atom("TIMESTAMP");
    if (c.olderPrimary) local.own(XA_PRIMARY, "selected before");
    Session session(std::string("zorE2e copy tool ") + c.sendPrimary,
                    {}, {c.sendPrimary, "Log=*:stderr:30,TXClipboardWindow:stderr:100"});
    bool asksPrimary = c.olderPrimary && std::string(c.sendPrimary) == "SendPrimary=1";
    ASSERT_TRUE(e2e::pollUntil([&] {
      local.serve();
      return !asksPrimary || local.served().count({XA_PRIMARY, timestamp}) == 1;
    }));
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();

    CopyTool tool(session, desktop);
    auto copy = [&](const std::string& text) { return tool.copy(text); };
    auto focus = [&] { return tool.refocus([&] { local.serve(); }); };

    ASSERT_TRUE(copy("pw-1"));
    ASSERT_TRUE(focus());
    EXPECT_TRUE(session.server.waitFor({"ClientCutText text=pw-1"})) << session.server.record();
    ASSERT_TRUE(focus());
    ASSERT_TRUE(copy("pw-1"));
    ASSERT_TRUE(focus());
    ASSERT_TRUE(copy("pw-2"));
    ASSERT_TRUE(focus());
    // Two copies before the next focus: the last goes.
    ASSERT_TRUE(copy("pw-3"));
    ASSERT_TRUE(copy("pw-4"));
    ASSERT_TRUE(focus());
    EXPECT_TRUE(session.server.waitFor(
      {"ClientCutText text=pw-1", "ClientCutText text=pw-2", "ClientCutText text=pw-4"}))
        << session.server.record();
    EXPECT_EQ(3u, e2e::count(session.server.record(), "ClientCutText")) << session.server.record();

    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }
}

// The server's text comes between two copies of one text by the copy
// tool: the second copy is the newest local text, and reaches the server.
// With the focus the viewer publishes the server's text, and the tool's
// next copy may get the window of the one that lost the selection to it;
// without the focus, or with AcceptClipboard off, the viewer only notes
// the server's text.
TEST(ViewerViewing, TheSameCopyAfterTheServersTextReachesTheServer) {
  ASSERT_TRUE(CopyTool::present()) << CopyTool::path << " is missing (scripts/packages.txt)";
  const struct Case {
    bool focused;
    const char* accept;
  } cases[] = {
    {true, "AcceptClipboard=1"},
    {false, "AcceptClipboard=1"},
    {true, "AcceptClipboard=0"},
  };
  for (const Case& c : cases) {
    bool focused = c.focused, published = focused && std::string(c.accept) == "AcceptClipboard=1";
    SCOPED_TRACE(std::string(focused ? "focused, " : "not focused, ") + c.accept);
    Session session(std::string("zorE2e copy again ") + (focused ? "focused " : "unfocused ") + c.accept,
                    {"--cut-text", "served text", "--cut-text-on-input"},
                    {"ServerClipboardGraceTime=0", c.accept,
                     "Log=*:stderr:30,TXClipboardWindow:stderr:100"});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    e2e::TestScreen& screen = session.screen;
    CopyTool tool(session, desktop);
    ASSERT_TRUE(tool.copy("pw-1"));
    ASSERT_TRUE(tool.refocus());
    ASSERT_TRUE(session.server.waitFor({"ClientCutText text=pw-1"})) << session.server.record();

    if (!focused) screen.focus(None);
    ASSERT_TRUE(moveForCutText(session, desktop)) << session.server.record();
    if (published) {
      EXPECT_EQ("served text", screen.readSelection(tool.clipboard));
      ASSERT_TRUE(tool.lastEnded());
    }

    ASSERT_TRUE(tool.copy("pw-1"));
    ASSERT_TRUE(tool.refocus());
    EXPECT_TRUE(session.server.waitFor({"ClientCutText text=pw-1", "ClientCutText text=pw-1"}))
        << session.server.record();
    EXPECT_EQ(2u, e2e::count(session.server.record(), "ClientCutText")) << session.server.record();

    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
  }
}

// A text of n letters, different at both ends, so that a part is told
// from the whole.
std::string letters(size_t n, char first) {
  std::string text;
  for (size_t i = 0; i < n; i++) text.push_back(static_cast<char>(first + i % 23));
  text.back() = 'Z';
  return text;
}

// The copy tool copies several megabytes, which it offers in parts, even
// when asked for a time, while the user comes and goes: the text is not
// sent, its parts are drained, the tool is not left waiting, and the next
// copy goes, once.
TEST(ViewerViewing, AHugeCopyByTheCommandLineToolHoldsNoLaterCopyBack) {
  ASSERT_TRUE(CopyTool::present()) << CopyTool::path << " is missing (scripts/packages.txt)";
  Session session("zorE2e huge copy", {}, {"Log=*:stderr:30,TXClipboardWindow:stderr:100"});
  Window desktop = session.waitForDesktop();
  ASSERT_NE(None, desktop) << session.server.record();
  CopyTool tool(session, desktop);
  ASSERT_TRUE(tool.copy(letters(5000000, 'a')));
  for (int i = 0; i < 10; i++) {
    session.screen.focus(None);
    session.screen.focus(desktop);
  }
  ASSERT_TRUE(e2e::pollUntil([&] {
    return e2e::count(session.viewer.process.output(), "Ignoring large selection sent in parts") > 0;
  })) << session.viewer.process.output();

  ASSERT_TRUE(tool.copy("pw-1"));
  EXPECT_EQ(0, tool.copies[0]->finishWithin(zortest::kEventDeadline.count()));
  ASSERT_TRUE(tool.refocus());
  EXPECT_TRUE(session.server.waitFor({"ClientCutText text=pw-1"}))
      << session.server.record().substr(0, 4000);
  session.screen.moveTo(desktop, 90, 90);
  ASSERT_TRUE(session.server.waitFor({"PointerEvent mask=0 x=90 y=90"}));
  EXPECT_EQ(1u, e2e::count(session.server.record(), "ClientCutText"))
      << session.server.record().substr(0, 4000);

  std::string log;
  EXPECT_EQ(0, session.end(&log)) << log;
}

// Server text over MaxCutText (262144 bytes) leaves the user's own
// selections where they were; text under it becomes them.
TEST(ViewerViewing, ServerCutTextOverTheLimitLeavesTheLocalSelections) {
  zortest::ScratchDir dir("zorE2eCut");
  const struct Case {
    const char* name;
    size_t size;
    bool taken;
  } cases[] = {
    {"zorE2e cut 800 KB", 800000, false},
    {"zorE2e cut 100 KB", 100000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = letters(c.size, 'a');
    dir.write("cut.txt", text);
    e2e::TestScreen local(display());
    Atom clipboard = local.atom("CLIPBOARD");
    local.own(XA_PRIMARY, "the user's own");
    local.own(clipboard, "the user's own");
    Session session(c.name, {"--cut-text-file", dir.at("cut.txt"), "--cut-text-on-input"});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    e2e::TestScreen& screen = session.screen;
    screen.focus(desktop);
    screen.moveTo(desktop, 60, 60);
    screen.moveTo(desktop, 70, 70);
    // The server follows its text with an update; the request after that
    // one shows the text handled.
    ASSERT_TRUE(e2e::pollUntil([&] {
      local.serve();
      std::vector<std::string> record = lines(session.server.record());
      auto input = std::find_if(record.begin(), record.end(), [](const std::string& line) {
        return line.compare(0, 12, "PointerEvent") == 0;
      });
      return std::find(input, record.end(), updateRequest(true)) != record.end();
    })) << session.server.record();

    if (c.taken) {
      EXPECT_TRUE(e2e::pollUntil([&] { return !local.owns(XA_PRIMARY) && !local.owns(clipboard); }));
      EXPECT_TRUE(screen.readSelection(clipboard) == text);
      EXPECT_TRUE(screen.readSelection(XA_PRIMARY) == text);
    } else {
      EXPECT_TRUE(local.owns(XA_PRIMARY));
      EXPECT_TRUE(local.owns(clipboard));
    }
    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
    EXPECT_EQ(!c.taken, log.find("Clipboard text exceeds MaxCutText parameter") != std::string::npos)
        << log;
  }
}

// A local text the viewer cannot read whole sends nothing, not an empty or
// a cut text, so the server keeps the one it had: offered in parts, or in
// one property over MaxCutText. Text within it goes whole.
TEST(ViewerViewing, LocalTextTooLargeToReadIsNotSent) {
  const struct Case {
    const char* name;
    size_t size;
    bool inParts;
    std::vector<std::string> viewerOptions;
    bool sent;
    const char* logged;
  } cases[] = {
    {"zorE2e local 1 MB in parts", 1000000, true, {}, false, "Ignoring large selection sent in parts"},
    {"zorE2e local 300 KB", 300000, false, {}, false, "Ignoring selection larger than 262144 bytes"},
    {"zorE2e local 300 KB raised limit", 300000, false, {"MaxCutText=400000"}, true, ""},
    {"zorE2e local 100 KB", 100000, false, {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TestScreen local(display());
    Atom clipboard = local.atom("CLIPBOARD"), timestamp = local.atom("TIMESTAMP");
    local.own(clipboard, "selected before");
    Session session(c.name, {}, c.viewerOptions);
    // Starting, the viewer notes the time of the selection.
    ASSERT_TRUE(e2e::pollUntil([&] {
      local.serve();
      return local.served().count({clipboard, timestamp}) == 1;
    }));
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    e2e::TestScreen& screen = session.screen;

    // The server has the user's last copy.
    local.own(clipboard, "copied first");
    screen.focus(desktop);
    ASSERT_TRUE(e2e::pollUntil([&] {
      local.serve();
      return inOrder(session.server.record(), {"ClientCutText text=copied first"});
    })) << session.server.record();
    screen.focus(None);

    const std::string text = letters(c.size, 'A');
    if (c.inParts)
      local.ownInParts(clipboard, text, 65536);
    else
      local.own(clipboard, text);
    int answered = local.textsAnswered();
    screen.focus(desktop);
    if (c.sent) {
      EXPECT_TRUE(e2e::pollUntil([&] {
        local.serve();
        return inOrder(session.server.record(), {"ClientCutText text=" + text});
      }));
    } else {
      // Once the text was answered (and its parts taken to their end), a
      // pointer event: a text sent would reach the server before it.
      ASSERT_TRUE(e2e::pollUntil([&] {
        local.serve();
        return local.textsAnswered() > answered && local.transfersEnded() == (c.inParts ? 1 : 0);
      }));
      screen.moveTo(desktop, 90, 90);
      ASSERT_TRUE(session.server.waitFor({"PointerEvent mask=0 x=90 y=90"}))
          << session.server.record();
      EXPECT_EQ(1u, e2e::count(session.server.record(), "ClientCutText"))
          << session.server.record().substr(0, 4000);
    }
    std::string log;
    EXPECT_EQ(0, session.end(&log)) << log;
    EXPECT_EQ(c.sent ? 0u : 1u, e2e::count(log, c.sent ? "Ignoring" : c.logged)) << log;
  }
}

// A lost connection dims the last picture behind the spinner and the
// reason; about a second later the viewer is back with the served picture.
// A 4.x server's hang-up is a lost connection whenever it comes, a 3.x
// one's only inside a message: between two it has ended its session.
TEST(ViewerViewing, ALostSessionIsDimmedAndReconnected) {
  const zortest::Image served = zortest::Image::testPattern(width, height);
  struct Case {
    const char* how;
    std::vector<std::string> serverOptions;
    bool hangUp;
  } cases[] = {
    {"4.1 hung up", {"--version", "4.1"}, true},
    // Half of the second picture, sent as one Raw rectangle.
    {"3.8 cut inside a rectangle", {"--version", "3.8", "--cut-rect", std::to_string(width * height * 2)},
     false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> serverOptions = c.serverOptions;
    serverOptions.insert(serverOptions.end(), {"--connections", "0"});
    Session session("zorE2e reconnect", serverOptions, {"AutoReconnect=1"});
    Window desktop = session.waitForDesktop();
    ASSERT_NE(None, desktop) << session.server.record();
    if (c.hangUp) {
      ASSERT_TRUE(e2e::pollUntil([&] { return compare(session.screen.grab(desktop), served).largest == 0; }));
      session.server.hangUp();
    }
    // The corner keeps the picture, dimmed to grey.
    auto dimmed = [](const zortest::Rgba& p) {
      int grey = (p.r * 19661 + p.g * 38666 + p.b * 7209) >> 16;
      return (grey * 90 + 127) / 255;
    };
    zortest::Image shot;
    bool dim = e2e::pollUntil([&] {
      shot = session.screen.grab(desktop);
      if (shot.width() != width || shot.height() != height) return false;
      const zortest::Rgba& p = shot.at(1, 1);
      int want = dimmed(served.at(1, 1));
      return std::abs(p.r - want) <= 1 && p.r == p.g && p.g == p.b;
    });
    if (!dim) {
      std::string log;
      session.viewer.process.finish(&log);
      FAIL() << log;
    }
    int white = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const zortest::Rgba& p = shot.at(x, y);
        white += p.r == 255 && p.g == 255 && p.b == 255;
      }
    EXPECT_GT(white, 100) << "no spinner or text";
    std::string png = std::string("tests/e2e/reconnect-") + (c.hangUp ? "hung-up" : "cut") + ".png";
    zortest::savePng(shot, e2e::buildPath(png));
    EXPECT_NE("", session.viewer.process.waitForLineWith("The connection closed unexpectedly."));

    ASSERT_TRUE(session.server.waitFor({updateRequest(false), updateRequest(true), updateRequest(false)}))
        << session.server.record();
    EXPECT_TRUE(e2e::pollUntil([&] { return compare(session.screen.grab(desktop), served).largest == 0; }));
  }
}

// A window shrunk below the desktop's size scrolls it with two bars; the
// square between them takes the background of the program's other
// windows, not black.
TEST(ViewerViewing, TheCornerBetweenTheScrollbarsTakesTheWindowBackground) {
  Session session("zorE2e scrolled", {});
  ASSERT_NE(None, session.waitForDesktop()) << session.server.record();
  std::vector<Window> tops = session.screen.mappedTopLevels();
  ASSERT_EQ(1u, tops.size());
  const int w = 150, h = 120, bar = 15;
  XResizeWindow(session.screen.display(), tops[0], w, h);
  XFlush(session.screen.display());
  auto grey = [](const zortest::Rgba& p, int level) { return p.r == level && p.g == level && p.b == level; };
  zortest::Image shot;
  // The vertical bar's trough below its thumb: the window has laid out again.
  ASSERT_TRUE(e2e::pollUntil([&] {
    shot = session.screen.grab(tops[0]);
    return shot.width() == w && shot.height() == h && grey(shot.at(w - bar / 2, h - bar - 2), 0x88);
  }));
  zortest::savePng(shot, e2e::buildPath("tests/e2e/scrollbar-corner.png"));
  for (int y = h - bar; y < h; y++)
    for (int x = w - bar; x < w; x++)
      ASSERT_TRUE(grey(shot.at(x, y), 216)) << x << "," << y << " " << int(shot.at(x, y).r);
}

namespace {

  // The served picture: a grid of 8x8 blocks of 100x80, each its own
  // colour.
  const int gridW = 800, gridH = 640;

  // The part of the grid, scaled to w x h as the viewer scales it where
  // the part's blocks end on whole pixels at that size: every output pixel
  // is then the mean of one block's pixels.
  zortest::Image grid(int w, int h, const zortest::Rect& part = {0, 0, gridW, gridH}) {
    zortest::Image out(w, h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int i = (part.x + x * part.w / w) / 100, j = (part.y + y * part.h / h) / 80;
        out.at(x, y) = {uint8_t(i * 32 + 16), uint8_t(j * 32 + 16), uint8_t((i + j) % 8 * 32 + 16), 255};
      }
    return out;
  }

  // The deepest viewable window below top (top itself included) of that
  // size; None when there is none.
  Window deepestOfSize(Display* d, Window top, int w, int h) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, top, &attr) || attr.map_state != IsViewable) return None;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = attr.width == w && attr.height == h ? top : None;
    if (XQueryTree(d, top, &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n; i++) {
        Window below = deepestOfSize(d, children[i], w, h);
        if (below != None) found = below;
      }
      if (children) XFree(children);
    }
    return found;
  }

  // The viewer scaling the grid, under a real window manager on a display
  // of its own (1280x1024).
  struct ScaledSession {
    ScaledSession(const std::string& scaling, std::vector<std::string> serverOptions)
      : wm(xvfb.display()), screen(xvfb.display()), server(name, withGrid(serverOptions), gridW, gridH),
        viewer(xvfb.display(), {"_EnableTest=1", "AutoSelect=0", "FullColor=1", "Log=*:stderr:30",
                                "Scaling=" + scaling, server.address()}) {
      viewer.process.failOnUnaskedEnd();
    }
    std::vector<std::string> withGrid(std::vector<std::string> options) {
      grid(gridW, gridH).savePpm(dir.at("grid.ppm"));
      options.insert(options.end(), {"--image", dir.at("grid.ppm")});
      return options;
    }

    // The session's top-level window, which the window manager frames.
    Window client() {
      Window found = None;
      e2e::pollUntil([&] {
        return (found = screen.titledBelow(DefaultRootWindow(screen.display()), name)) != None;
      });
      return found;
    }

    // Asks the window manager for that size of the session's window, as a
    // user's drag ends.
    void resize(int w, int h) {
      XResizeWindow(screen.display(), client(), w, h);
      XFlush(screen.display());
    }

    // Whether the desktop window comes to show expected, at its size; the
    // window as it shows then is saved to the build folder as png.
    ::testing::AssertionResult shows(const zortest::Image& expected, const std::string& png) {
      zortest::Image shot;
      const Window top = client();
      bool shown = e2e::pollUntil([&] {
        Window desktop = deepestOfSize(screen.display(), top, expected.width(), expected.height());
        if (desktop == None) return false;
        shot = screen.grab(desktop);
        return shot == expected;
      });
      const std::string path = "tests/e2e/" + png + ".png";
      if (!shot.empty()) zortest::savePng(shot, e2e::buildPath(path));
      if (shown) return ::testing::AssertionSuccess();
      Difference d = compare(shot, expected);
      return ::testing::AssertionFailure()
             << "not " << expected.width() << "x" << expected.height() << ": mean difference " << d.mean
             << ", first at " << d.firstX << "," << d.firstY << "; see " << path << viewer.process.outputOnce();
    }

    const std::string name = "zorE2e scaled";
    zortest::ScratchDir dir{"zorE2eScaled"};
    zortest::Xvfb xvfb;
    zortest::RealWindowManager wm;
    e2e::TestScreen screen;
    Server server;
    e2e::Viewer viewer;
  };

}

// Scaled to the window, every change of the window's size shows the
// desktop at the new scale at once, on a still desktop whose server sends
// nothing unasked: made smaller and larger by the window manager, many
// times in quick succession, full screen on and off, at the desktop's own
// size (where nothing is scaled) and away from it. The window keeps its
// pixels at a size change (only areas newly shown are exposed), which no
// scaled picture can use. A scale of its own stays as it is at any window
// size.
TEST(ViewerViewing, ScaledToTheWindowEverySizeShowsTheWholePictureAtItsScale) {
  struct Step {
    const char* name;
    // The size the window manager is asked for; 0x0: full screen on or
    // off through the session menu.
    int windowW, windowH;
    // The desktop window's size then; 0x0: not shown whole, not checked.
    int shownW, shownH;
  };
  struct Case {
    const char* scaling;
    int firstW, firstH;
    std::vector<Step> steps;
  } cases[] = {
    {"AspectFit", 800, 640,
     {{"smaller", 700, 480, 600, 480}, {"larger", 1000, 900, 1000, 800}, {"quickly", 680, 544, 680, 544},
      {"full-screen", 0, 0, 1280, 1024}, {"windowed", 0, 0, 680, 544}, {"unscaled", 800, 640, 800, 640},
      {"scaled-again", 400, 400, 400, 320}}},
    {"Fit", 800, 640,
     {{"smaller", 600, 400, 600, 400}, {"larger", 1000, 720, 1000, 720}, {"quickly", 720, 560, 720, 560},
      {"full-screen", 0, 0, 1280, 1024}, {"windowed", 0, 0, 720, 560}, {"unscaled", 800, 640, 800, 640}}},
    {"75%", 600, 480,
     {{"smaller", 500, 400, 0, 0}, {"larger", 600, 480, 600, 480}, {"full-screen", 0, 0, 600, 480},
      {"windowed", 0, 0, 600, 480}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scaling);
    ScaledSession session(c.scaling, {});
    const std::string prefix = std::string("scaled-") + (c.scaling[0] == '7' ? "fixed" : c.scaling) + "-";
    ASSERT_TRUE(session.shows(grid(c.firstW, c.firstH), prefix + "first"));
    std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(session.viewer.process);
    ASSERT_TRUE(channel && channel->connected());
    const size_t wholeRequests = e2e::count(session.server.record(), "incremental=0");
    Display* d = session.screen.display();
    const Window client = session.client();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.name);
      if (!step.windowW) {
        channel->command("menu cmisc_fullscreen_f8menu");
      } else {
        // A drag's many sizes before the one it ends with.
        if (step.name == std::string("quickly"))
          for (int i = 0; i < 30; i++) XResizeWindow(d, client, 500 + i * 17, 900 - i * 13);
        session.resize(step.windowW, step.windowH);
        ASSERT_TRUE(e2e::pollUntil([&] {
          XWindowAttributes attr;
          return XGetWindowAttributes(d, client, &attr) && attr.width == step.windowW &&
                 attr.height == step.windowH;
        }));
      }
      if (step.shownW) {
        ASSERT_TRUE(session.shows(grid(step.shownW, step.shownH), prefix + step.name));
      }
    }
    // All of it without the server sending the picture again.
    EXPECT_EQ(wholeRequests, e2e::count(session.server.record(), "incremental=0")) << session.server.record();
  }
}

// Scaled to the window, the server's changes show at the window's scale
// too: a size change, after which the window is laid out for the new size
// (there, and at any size the user then gives it, the picture drawn at
// the scale in between must not stay), and a window resized while an
// update, sent in bands, is under way.
TEST(ViewerViewing, ScaledToTheWindowTheServersChangesShowAtTheWindowsScale) {
  const zortest::Rect quarter{0, 0, 400, 320};
  for (const char* scaling : {"AspectFit", "Fit"}) {
    SCOPED_TRACE(scaling);
    const std::string prefix = std::string("scaled-server-") + scaling + "-";
    {
      // The first answer is a size change to the grid's top left.
      ScaledSession session(scaling, {"--resize-first", "400x320"});
      ASSERT_TRUE(session.shows(grid(400, 320, quarter), prefix + "resized"));
      session.resize(600, 480);
      ASSERT_TRUE(session.shows(grid(600, 480, quarter), prefix + "resized-larger"));
    }
    {
      // Ten bands of 64 rows, 400 ms apart: the window is resized once the
      // first shows, in all likelihood before the last.
      ScaledSession session(scaling, {"--rect-pause", "400"});
      const Window client = session.client();
      ASSERT_TRUE(e2e::pollUntil([&] {
        Window desktop = deepestOfSize(session.screen.display(), client, gridW, gridH);
        return desktop != None && session.screen.grab(desktop).at(0, 0) == grid(gridW, gridH).at(0, 0);
      })) << session.viewer.process.outputOnce();
      session.resize(600, 480);
      ASSERT_TRUE(session.shows(grid(600, 480), prefix + "during-update"));
    }
  }
}
