#include "libs/rfb/AutoSelector.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"
#include "libs/rfb/Encodings.h"
#include "tests/libs/rfb/TestClient.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Pacing.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TcpLine.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <thread>
#include <tuple>
#include <vector>

using rfb::AutoSelector;
using zortest::ClientMessage;
using Kind = zortest::ClientMessage::Kind;

namespace {

  int64_t fixedClock() { return 0; }

  // The monotonic clock, moved on by what a test adds: a viewer busy with
  // its own window reads a reply later than it arrived.
  int64_t clockLag = 0;
  int64_t laggingClock() { return plat::monotonicTime() + clockLag; }

  // The scripted server on the far side of a line.
  std::unique_ptr<zortest::ScriptedServer> serverAcross(const zortest::TcpLine& line, zortest::ServerConfig config) {
    config.listenAddress = line.serverAddress();
    std::unique_ptr<zortest::ScriptedServer> server;
    line.inServerNamespace([&] { server = std::make_unique<zortest::ScriptedServer>(config); });
    return server;
  }

  // A session's connection object reduced to what drives the selection:
  // options before the handshake, serverInit and the first request, the
  // rectangles and syncs, and the next request once an update is drawn.
  // The selection times the socket's reads itself.
  class Session : public rfbtest::RecordingCallback {
  public:
    explicit Session(zortest::ScriptedServer& server,
                     rfb::LineSpeedEstimator::Clock clock = fixedClock)
      : Session(server.port(), clock) {}
    // Through whatever listens on port (a line's far end, a tunnel).
    explicit Session(int port, rfb::LineSpeedEstimator::Clock clock = fixedClock,
                     const std::string& address = "127.0.0.1")
      : socket(zortest::TestSocket::connectLoopback(port, address.c_str())), in(socket.fd(), 10000),
        out(socket.fd(), 10000), conn(this), selector(&conn, clock) {
      fcntl(socket.fd(), F_SETFL, fcntl(socket.fd(), F_GETFL) | O_NONBLOCK);
      in.setNonBlocking(true);
      io.inStream = &in;
      io.outStream = &out;
      conn.ioConnected(&io);
      selector.setNativePF(rfb::PixelFormat::rgb888());
    }

    void versionChosen(rfb::Connection* c) override {
      RecordingCallback::versionChosen(c);
      selector.versionChosen();
    }
    void serverInit(rfb::Connection* c) override {
      RecordingCallback::serverInit(c);
      selector.serverInit();
      selector.requestInitialUpdate();
    }
    void sync(rfb::Connection*, uint32_t id, bool reply) override {
      add("sync " + std::to_string(id) + (reply ? " reply" : ""));
      if (reply && id == AutoSelector::SYNC_ID_LINE_SPEED) clockLag += pingReadLate;
      selector.handleSync(id, reply);
    }
    void framebufferUpdateStart(rfb::Connection* c) override {
      RecordingCallback::framebufferUpdateStart(c);
      selector.updateStart();
    }
    void setDesktopSize(rfb::Connection* c, const rfb::Point& size) override {
      RecordingCallback::setDesktopSize(c, size);
      selector.sizeChanged();
    }
    void beginRect(rfb::Connection* c, const rfb::Rect& r, int encoding) override {
      RecordingCallback::beginRect(c, r, encoding);
      selector.beginRect(r, encoding);
    }
    void endRect(rfb::Connection* c, const rfb::Rect& r, int encoding) override {
      RecordingCallback::endRect(c, r, encoding);
      selector.endRect(r);
    }
    void setPixelFormat(rfb::Connection* c, const rfb::PixelFormat& pf) override {
      RecordingCallback::setPixelFormat(c, pf);
      formatsUnderWay.push_back(selector.formatChangeUnderWay());
    }
    void framebufferUpdateEnd(rfb::Connection* c) override {
      RecordingCallback::framebufferUpdateEnd(c);
      if (conn.pixelFormat().bpp == 32) add("updateEnd in full colour");
      if (!requestNext || !asking()) return;
      if (drawMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(drawMs));
      bool probing = selector.probing();
      selector.requestNextUpdate();
      if (probing || !selector.probing()) return;
      // The user types as the probe goes out.
      if (--inputAfterProbes == 0) selector.userInput();
      // Busy elsewhere right after a probe went out (its window, its
      // clipboard): the probe's answer waits on the socket meanwhile.
      if (busyProbes > 0) {
        busyProbes--;
        std::this_thread::sleep_for(std::chrono::milliseconds(busyAfterProbe));
      }
    }

    // Short of lastUpdate: the session still sends requests and probes.
    bool asking() const {
      return lastUpdate < 0 || std::count(events.begin(), events.end(), "updateEnd") < lastUpdate;
    }

    void start() { conn.start(); }
    // The session's default options: automatic selection, the 8-bit level
    // and ZRLE preferred.
    void startWithDefaults() {
      selector.setOptions(true, false, "pal8", rfb::encodingZRLE, false);
      start();
    }
    // Runs the connection until done() holds (true), the connection has
    // closed, nothing arrives for ten seconds, or the event deadline has
    // passed (a server answering every request keeps bytes coming).
    bool runUntil(const std::function<bool()>& done) {
      int idle = 0;
      const auto until = std::chrono::steady_clock::now() + zortest::kEventDeadline;
      for (;;) {
        try {
          while (conn.processMsg()) {
          }
          noteReadLate();
          // The session's probe timer.
          if (asking() && selector.probeWaitMs() == 0) selector.probeWhenDue();
        } catch (plat::Exception& e) {
          conn.handleException(e);
        }
        if (done()) return true;
        if (conn.state() == rfb::CConnection::stateClosed || std::chrono::steady_clock::now() > until) return false;
        // Short waits: what done() looks at may change with nothing to read.
        pollfd p = {socket.fd(), POLLIN, 0};
        if (poll(&p, 1, 20) == 1) {
          idle = 0;
        } else if (++idle > 500) {
          return false;
        }
      }
    }
    // The session reads the line: bytes taken long after they arrived come
    // in one lump, and so measure some other line than the one the test
    // set up.
    void noteReadLate() {
      int64_t arrival = selector.estimator().latestArrival();
      if (arrival == seenArrival) return;
      seenArrival = arrival;
      int64_t lateUs = (plat::monotonicTime() - arrival) * 1000 / plat::ticksPerMs;
      if (arrival > 0 && lateUs > 20000) zortest::notePaceLost("the session reading", std::chrono::microseconds(lateUs));
    }
    // Until the event has been reported that many times.
    bool runUntil(const std::string& event, long times = 1) {
      return runUntil([&] { return std::count(events.begin(), events.end(), event) >= times; });
    }

    zortest::TestSocket socket;
    rdr::FdInStream in;
    rdr::FdOutStream out;
    rfbtest::StubIo io;
    rfb::CConnection conn;
    AutoSelector selector;
    bool requestNext = true;
    // The session asks for nothing more, not even a probe on its timer,
    // once it has drawn this many updates (-1: no end).
    long lastUpdate = -1;
    // Milliseconds the session is busy once each of the first busyProbes
    // probes has gone out.
    int busyAfterProbe = 300;
    int busyProbes = 0;
    // The user types or clicks as this many probes have gone out (0: never).
    int inputAfterProbes = 0;
    // Milliseconds the session takes to draw each update before it asks
    // for the next.
    int drawMs = 0;
    // Ticks the line-speed sync's reply is read after it arrived (with
    // laggingClock).
    int64_t pingReadLate = 0;
    // Whether the change counted as under way as each format was taken.
    std::vector<bool> formatsUnderWay;
    int64_t seenArrival = 0;
  };

  // The client's messages after ServerInit, the ones this selection writes.
  std::vector<ClientMessage> selectionMessages(const zortest::ScriptedServer& server) {
    std::vector<ClientMessage> out;
    for (const ClientMessage& m : server.messages())
      if (m.kind == Kind::SetEncodings || m.kind == Kind::SetPixelFormat ||
          m.kind == Kind::FramebufferUpdateRequest || (m.kind == Kind::Sync && !m.flag))
        out.push_back(m);
    return out;
  }

  std::string describe(const ClientMessage& m) {
    switch (m.kind) {
    case Kind::SetEncodings: return "SetEncodings " + std::to_string(m.encodings.at(0));
    case Kind::SetPixelFormat:
      return "SetPixelFormat " + std::to_string(m.format.bpp) + (m.format.trueColour ? "" : " pal");
    case Kind::Sync: {
      char id[16];
      snprintf(id, sizeof id, "%08x", m.value);
      return std::string("Sync ") + id;
    }
    default:
      return "Request " + std::to_string(m.x) + "," + std::to_string(m.y) + " " +
             std::to_string(m.w) + "x" + std::to_string(m.h) + (m.incremental ? " inc" : "") +
             (m.formatChange ? " format" : "");
    }
  }

  std::vector<std::string> describeAll(const std::vector<ClientMessage>& messages) {
    std::vector<std::string> out;
    for (const ClientMessage& m : messages) out.push_back(describe(m));
    return out;
  }

  bool isIncrementalRequest(const ClientMessage& m) {
    return m.kind == Kind::FramebufferUpdateRequest && m.incremental;
  }

  long probesMade(zortest::LogCapture& log) {
    return log.count("Making Assisted Line-Speed estimation request");
  }

  // The screen changes where the server sends a picture of area, and the
  // session draws it and asks again.
  void screenChanges(Session& s, zortest::ScriptedServer& server, const zortest::Rect& area) {
    size_t before = server.count(isIncrementalRequest);
    server.sendPicture(area, zortest::encoding::Raw);
    ASSERT_TRUE(s.runUntil([&] { return server.count(isIncrementalRequest) > before; }));
  }

  // A flat 640-wide desktop at version, its one-colour tiles in a fill
  // encoding where the client lists one; its replies come too late to
  // pass for a local path's.
  zortest::ServerConfig flatDesktop(const char* version, int height = 480) {
    zortest::ServerConfig config;
    config.version = version;
    config.lateRepliesMs = 3;
    config.image = zortest::Image(640, height, {37, 113, 201, 255});
    config.fillSolid = true;
    config.answerEncoding = zortest::ServerConfig::kFirstClientEncoding;
    return config;
  }

  // Waits until the server has recorded n messages of the selection.
  std::vector<std::string> waitForSelection(const zortest::ScriptedServer& server, size_t n) {
    auto isSelection = [](const ClientMessage& m) {
      return m.kind == Kind::SetEncodings || m.kind == Kind::SetPixelFormat ||
             m.kind == Kind::FramebufferUpdateRequest || (m.kind == Kind::Sync && !m.flag);
    };
    server.waitForCount(isSelection, n);
    std::vector<std::string> all = describeAll(selectionMessages(server));
    if (all.size() > n) all.resize(n);
    return all;
  }

  // Runs the session until all but the last of the requests have been
  // answered, then checks the requests, how many were probes and whether
  // the line came out fast (full colour). Where the timing decides how
  // often the probe goes out, wanted is only how the requests begin and
  // probes the fewest.
  void expectProbing(Session& s, const zortest::ScriptedServer& server, zortest::LogCapture& log,
                     const std::vector<std::string>& wanted, int probes, bool fastLine,
                     bool exact = true) {
    auto request = [](const ClientMessage& m) { return m.kind == Kind::FramebufferUpdateRequest; };
    ASSERT_TRUE(s.runUntil([&] {
      return std::count(s.events.begin(), s.events.end(), "updateEnd") >= static_cast<long>(wanted.size()) - 1 &&
             server.count(request) >= wanted.size();
    }));
    std::vector<std::string> requests = describeAll(server.waitForCount(request, wanted.size()));
    requests.resize(wanted.size());
    EXPECT_EQ(wanted, requests);
    if (exact)
      EXPECT_EQ(probes, probesMade(log));
    else
      EXPECT_LE(probes, probesMade(log));
    EXPECT_EQ(fastLine, s.selector.isFastLine());
    EXPECT_EQ(fastLine ? 1 : 0, log.count("Requesting full colour"));
  }

  // Default options on 3.8 without the encoding list. A server whose
  // reply comes back within 2 ms is reached by no slow line: TRLE
  // and full colour from the start, and no probe. One slower to reply (a
  // busy machine, a line) gets ZRLE and the colour level, and probes.
  TEST(AutoSelectorLoopback, QuickRepliesMakeTheLineFastAtOnce) {
    for (int lateMs : {0, 3}) {
      SCOPED_TRACE(lateMs);
      zortest::ServerConfig config;
      config.lateRepliesMs = lateMs;
      config.image = zortest::Image(640, 480, {37, 113, 201, 255});
      config.answerEncoding = zortest::ServerConfig::kFirstClientEncoding;
      zortest::ScriptedServer server(config);
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      // The first update and, where the line is measured, the probe's
      // answer: a drain of the socket that goes on past them finds no
      // further probe on its way.
      s.lastUpdate = 2;
      s.startWithDefaults();
      ASSERT_TRUE(s.runUntil("updateEnd"));
      bool quick = s.selector.estimator().fastestReply() < 2 * plat::ticksPerMs;
      if (lateMs > 0) {
        EXPECT_FALSE(quick);
      }
      // A loaded machine may hold the server's replies back.
      if (!quick && lateMs == 0) continue;
      std::vector<std::string> expected = {"SetEncodings 16", "SetPixelFormat 8 pal", "Request 0,0 640x480",
                                           "SetEncodings 0", "Request 0,0 640x26"};
      if (quick) expected = {"SetEncodings 15", "SetPixelFormat 32", "Request 0,0 640x480"};
      EXPECT_EQ(expected, waitForSelection(server, expected.size()));
      EXPECT_EQ(quick, s.selector.isFastLine());
      EXPECT_EQ(quick ? 1 : 0, log.count("A reply came back within 2 ms: taking the line as fast"));
      EXPECT_EQ(quick ? 0 : 1, probesMade(log));
    }
  }

  // A 4.x server that announces JRLE gets JRLE and full colour from the
  // start, with the line-speed sync before the first request; a later
  // format change is the flagged request and sync, and SetPixelFormat
  // and a full request follow the sync's reply.
  TEST(AutoSelectorLoopback, FramedFormatChangeIsAHandshake) {
    zortest::ServerConfig config;
    config.version = "RFB 004.001\n";
    config.lateRepliesMs = 3;
    config.width = 64;
    config.height = 32;
    config.announcedEncodings = {rfb::encodingJRLE, rfb::encodingZRLE};
    config.answer = zortest::UpdateAnswer::Never;
    zortest::ScriptedServer server(config);
    Session s(server);
    s.startWithDefaults();
    ASSERT_TRUE(s.runUntil("sync 550295329 reply"));
    std::vector<std::string> expected = {"SetEncodings 22", "SetPixelFormat 32", "Sync 20ccd721",
                                         "Request 0,0 64x32"};
    EXPECT_EQ(expected, waitForSelection(server, expected.size()));
    EXPECT_EQ(rfb::encodingJRLE, s.selector.currentEncoding());

    zortest::LogCapture log("AutoSelector");
    s.selector.setOptions(false, false, "pal8", rfb::encodingZRLE, false);
    EXPECT_TRUE(s.selector.formatChange);
    ASSERT_TRUE(s.runUntil("sync 4028868548 reply"));
    expected.insert(expected.end(), {"SetEncodings 16", "Request 0,0 64x32 format",
                                     "Sync f023a7c4", "SetPixelFormat 8 pal", "Request 0,0 64x32"});
    EXPECT_EQ(expected, waitForSelection(server, expected.size()));
    EXPECT_FALSE(s.selector.formatChange);
    EXPECT_EQ(1, log.count("Using pixel format depth 8 (8 bpp) colour-map"));
  }

  // A format going out is a change under way on every version: the
  // session takes it before SetPixelFormat is written, and a refresh it
  // asked for then (for a size it applies with the format) would reach the
  // server first and be answered in the old format.
  TEST(AutoSelectorLoopback, AFormatGoingOutIsAChangeUnderWay) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      zortest::ServerConfig config;
      config.version = version;
      config.width = 64;
      config.height = 32;
      zortest::ScriptedServer server(config);
      Session s(server);
      s.selector.setOptions(false, false, "pal8", rfb::encodingZRLE, false);
      s.start();
      ASSERT_TRUE(s.runUntil("updateEnd"));
      // The server's own format, then the level's.
      ASSERT_EQ(2u, s.formatsUnderWay.size());
      s.selector.setOptions(false, true, "pal8", rfb::encodingZRLE, false);
      // A plain version's change goes with the request after an update.
      if (version[6] == '3') server.sendPicture({0, 0, 64, 32}, zortest::encoding::Raw);
      ASSERT_TRUE(s.runUntil([&] { return s.formatsUnderWay.size() == 3; }));
      EXPECT_TRUE(s.formatsUnderWay[1]);
      EXPECT_TRUE(s.formatsUnderWay[2]);
      EXPECT_FALSE(s.selector.formatChangeUnderWay());
    }
  }

  TEST(AutoSelectorLoopback, StrayFormatChangeReplyEndsTheConnection) {
    zortest::ServerConfig config;
    config.version = "RFB 004.001\n";
    config.width = 16;
    config.height = 16;
    config.answer = zortest::UpdateAnswer::Never;
    zortest::ScriptedServer server(config);
    zortest::LogCapture log("CConnection");
    Session s(server);
    s.selector.setOptions(true, true, "pal8", rfb::encodingZRLE, false);
    s.start();
    ASSERT_TRUE(s.runUntil("sync 550295329 reply"));
    server.sendSync(AutoSelector::SYNC_ID_FORMAT_CHANGE, true);
    EXPECT_FALSE(s.runUntil("never"));
    EXPECT_EQ(rfb::CConnection::stateClosed, s.conn.state());
    EXPECT_STREQ("RFB protocol error: SYNC_ID_FORMAT_CHANGE ack but !formatChange?",
                 s.conn.closeReason().message);
    EXPECT_EQ(1, log.count("SYNC_ID_FORMAT_CHANGE ack but !formatChange?"));
  }

  // An Apple server gets Zlib in its own format whatever the options say.
  TEST(AutoSelectorLoopback, AppleServerKeepsItsFormatAndZlib) {
    zortest::ServerConfig config;
    config.version = "RFB 003.889\n";
    config.width = 16;
    config.height = 16;
    config.format = zortest::WirePixelFormat::rgb565();
    config.answer = zortest::UpdateAnswer::Never;
    zortest::ScriptedServer server(config);
    Session s(server);
    s.selector.setOptions(true, false, "pal8", rfb::encodingTRLE, false);
    s.start();
    ASSERT_TRUE(s.runUntil("serverInit"));
    std::vector<std::string> expected = {"SetEncodings 6", "SetPixelFormat 16",
                                         "Request 0,0 16x16"};
    EXPECT_EQ(expected, waitForSelection(server, expected.size()));
    EXPECT_EQ(rfb::encodingZlib, s.selector.chooseEncoding());
    EXPECT_TRUE(s.selector.chosenPF().equal(rfb::PixelFormat::rgb565()));
  }

  // After the first full request, while the line is not known to be fast,
  // the next request fetches about 16 KB of Raw pixels from the top.
  TEST(AutoSelectorLoopback, FirstProbeAsksForSixteenKilobytes) {
    struct Case {
      bool fullColour;
      int width, height, rows;
    } cases[] = {{true, 1024, 64, 4}, {false, 1024, 64, 16}, {false, 1024, 2, 2}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
      zortest::ServerConfig config;
      config.width = c.width;
      config.height = c.height;
      config.lateRepliesMs = 3;
      config.answers = {{zortest::UpdateRect::picture({0, 0, 4, 1}, zortest::encoding::Raw)}};
      zortest::ScriptedServer server(config);
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      s.selector.setOptions(true, c.fullColour, "pal8", rfb::encodingZRLE, false);
      s.start();
      ASSERT_TRUE(s.runUntil("updateEnd"));
      std::string first = "Request 0,0 " + std::to_string(c.width) + "x" + std::to_string(c.height);
      std::vector<std::string> expected = {
        "SetEncodings 16", c.fullColour ? "SetPixelFormat 32" : "SetPixelFormat 8 pal", first,
        "SetEncodings 0", "Request 0,0 " + std::to_string(c.width) + "x" + std::to_string(c.rows)};
      EXPECT_EQ(expected, waitForSelection(server, expected.size()));
      EXPECT_LE(1, log.count("Making Assisted Line-Speed estimation request, height " +
                             std::to_string(c.rows)));
    }
  }

  // Over loopback, from a server slow to reply: each probe's answer comes
  // too much at once to show a stretch, so the next asks for four times as
  // much, up to 256 KB (or the whole screen), and more of those at once
  // until the answers have brought more than a shaper's bucket could pass
  // at once; then TRLE, full colour and a whole-screen request follow. The
  // probes go out this way also when the desktop changes size at once (the
  // size change alone, then the whole screen in ZRLE, which answers the
  // request after it too: the first probe waits for that screen when it
  // is already there, or takes it for its answer), or when the server sends
  // one-colour areas in a fill encoding whenever the client lists one (the
  // probe lists Raw alone, the pseudo-encodings stay). From 4.0 on the
  // format change is the handshake.
  TEST(AutoSelectorLoopback, ProbesGrowUntilTheyShowTheLine) {
    struct Case {
      const char* name;
      const char* version;
      bool resize;
      std::vector<int> probeRows;
    } cases[] = {
      {"resize 3.8", "RFB 003.008\n", true, {28, 110, 400}},
      {"resize 4.1", "RFB 004.001\n", true, {28, 110, 400}},
      {"fill 3.8", "RFB 003.008\n", false, {26, 103, 410}},
      {"fill 4.1", "RFB 004.001\n", false, {26, 103, 410}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      bool framed = c.version[6] == '4';
      zortest::ServerConfig config = flatDesktop(c.version);
      config.resizeFirstWidth = c.resize ? 600 : 0;
      config.resizeFirstHeight = c.resize ? 400 : 0;
      config.fillSolid = !c.resize;
      zortest::ScriptedServer server(config);
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      s.startWithDefaults();
      ASSERT_TRUE(s.runUntil([&] { return s.selector.isFastLine(); })) << ::testing::PrintToString(log.lines());
      // The session goes on in full colour: the new format goes out after
      // the sync's reply, not with the sync (the server answers the flagged
      // request in the old format before that reply).
      EXPECT_TRUE(s.runUntil("updateEnd in full colour")) << s.conn.closeReason().message;
      EXPECT_EQ(32, s.conn.pixelFormat().bpp);
      int width = c.resize ? 600 : 640;
      const std::string whole = "Request 0,0 " + std::to_string(width) + (c.resize ? "x400" : "x480");
      std::vector<std::string> expected = {"SetEncodings 16", "SetPixelFormat 8 pal", "Request 0,0 640x480"};
      if (framed) expected.insert(expected.begin() + 2, "Sync 20ccd721");
      // Probes of the most go on at once until the meter overflows: how
      // many depends on what else the answers brought.
      std::vector<int> rows = c.probeRows;
      rows.resize(std::max<size_t>(probesMade(log), rows.size()), rows.back());
      for (int n : rows)
        expected.insert(expected.end(), {"SetEncodings 0", "Request 0,0 " + std::to_string(width) + "x" +
                                                             std::to_string(n)});
      expected.push_back("SetEncodings 15");
      if (framed) expected.insert(expected.end(), {whole + " format", "Sync f023a7c4"});
      expected.insert(expected.end(), {"SetPixelFormat 32", whole});
      // After the size change alone the session asks for changes in the
      // new size once, among the probes: where depends on when the whole
      // screen came.
      // Two encoding lists in a row (the first put back while an update
      // waited unread): the second is the one that counts.
      auto listed = [&](size_t n) {
        std::vector<std::string> out;
        for (size_t more = n; out.size() < n && more < n + 4; more++) {
          out.clear();
          for (const std::string& m : waitForSelection(server, more)) {
            bool twice = !out.empty() && m.rfind("SetEncodings", 0) == 0 && out.back().rfind("SetEncodings", 0) == 0;
            if (twice) out.back() = m;
            else out.push_back(m);
          }
        }
        return out;
      };
      std::vector<std::string> sent = listed(expected.size());
      auto ask = std::find(sent.begin(), sent.end(), whole + " inc");
      if (c.resize && ask != sent.end()) {
        expected.insert(expected.begin() + (ask - sent.begin()), whole + " inc");
        sent = listed(expected.size());
      }
      EXPECT_EQ(expected, sent);
      if (framed) {
        // The session took full colour, after the level, only once the
        // sync's reply came.
        auto reply = std::find(s.events.begin(), s.events.end(),
                               "sync " + std::to_string(AutoSelector::SYNC_ID_FORMAT_CHANGE) + " reply");
        auto level = std::find(s.events.begin(), s.events.end(), "pixelFormat 8");
        EXPECT_LT(reply, std::find(level, s.events.end(), "pixelFormat 32"));
      }
      EXPECT_EQ(1, log.count("more than a shaped line passes"));
      EXPECT_EQ(1, log.count("Requesting full colour"));
      for (const ClientMessage& m : selectionMessages(server)) {
        if (m.kind != Kind::SetEncodings) continue;
        long pictureEncodings =
          std::count_if(m.encodings.begin(), m.encodings.end(), [](int32_t e) { return e >= 0; });
        if (m.encodings.at(0) == rfb::encodingRaw) {
          EXPECT_EQ(1, pictureEncodings);
          EXPECT_EQ(rfb::pseudoEncodingDesktopSize, m.encodings.back());
        } else {
          EXPECT_LT(8, pictureEncodings);
        }
      }
    }
  }

  // AutoSelect turned off in the middle of a round and on again judges the
  // line anew: the answer to the round's latest probe does not carry the
  // old round on, and the first probe asks for 16 KB again, not for a
  // size that would hold a slow line for many seconds.
  TEST(AutoSelectorLoopback, AutoSelectTurnedOnAgainStartsARoundAtSixteenKilobytes) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      zortest::ScriptedServer server(flatDesktop(version));
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      // The whole screen, then the first probe's answer, which would carry
      // the round on to 64 KB.
      s.lastUpdate = 2;
      s.startWithDefaults();
      ASSERT_TRUE(s.runUntil("updateEnd", 2)) << ::testing::PrintToString(log.lines());
      ASSERT_FALSE(s.selector.probing());
      s.selector.setOptions(false, false, "pal8", rfb::encodingZRLE, false);
      s.selector.setOptions(true, false, "pal8", rfb::encodingZRLE, false);
      const std::string probe = "Making Assisted Line-Speed estimation request";
      const std::string first = probe + ", height 26";
      int probes = log.count(probe), firstProbes = log.count(first);
      s.selector.requestNextUpdate();
      EXPECT_EQ(probes + 1, log.count(probe));
      EXPECT_EQ(firstProbes + 1, log.count(first)) << ::testing::PrintToString(log.lines());
    }
  }

  // A 19 KB desktop over 800 kbit/s, slow to reply: a round's first probe
  // shows the line slow.
  zortest::ServerConfig slowStrip(const char* version) {
    zortest::ServerConfig config;
    config.version = version;
    config.width = 640;
    config.height = 30;
    config.lateRepliesMs = 3;
    config.throttleKbps = 800;
    config.answers = {{zortest::UpdateRect::picture({0, 0, 2, 2}, zortest::encoding::Raw)}};
    return config;
  }

  // A connection's streams go as it ends, a little before the connection
  // and its probe timer: the selector asked meanwhile reads none of them.
  TEST(AutoSelectorLoopback, AskedOnceTheConnectionsStreamsWentItReadsNone) {
    zortest::ScriptedServer server(slowStrip("RFB 004.001\n"));
    zortest::LogCapture log("AutoSelector");
    Session s(server);
    s.startWithDefaults();
    ASSERT_TRUE(s.runUntil([&] { return log.count("Line-speed probes found no fast line") > 0; }));
    s.conn.setInStream(nullptr);
    EXPECT_LT(0, s.selector.probeWaitMs());
    s.selector.probeWhenDue();
    s.selector.userInput();
  }

  // Until the probe's area has arrived its answer may still be on the way:
  // an update elsewhere does not send it again, and before 4.0 asks for
  // nothing else until five seconds have passed with nothing arriving: a
  // server that answered the probe in part, whose rest would come before
  // its answer to the whole screen asked for then; the round goes on once
  // that has come. Probes that ask for the
  // whole screen (a small one) end their round after two answers that
  // bring too little to fill the meter, however they came: the colour
  // level stays and the requests are incremental, also on a slow line and
  // when the session was busy while an answer arrived.
  TEST(AutoSelectorLoopback, AProbeAwaitsItsAreaAndWholeScreensEndTheRound) {
    const std::vector<std::string> twoProbes = {"Request 0,0 16x16", "Request 0,0 16x16", "Request 0,0 16x16",
                                                "Request 0,0 16x16 inc"};
    struct Case {
      const char* name;
      int width, height;
      std::vector<std::vector<zortest::UpdateRect>> answers;
      zortest::UpdateAnswer answer;
      int throttleKbps;
      int busyProbes;
      std::vector<std::string> requests;
    } cases[] = {
      {"awaited", 1024, 64,
       {{zortest::UpdateRect::picture({0, 0, 4, 1}, zortest::encoding::Raw)},
        {zortest::UpdateRect::picture({0, 60, 1024, 4}, zortest::encoding::Raw)}},
       zortest::UpdateAnswer::NonIncremental, 0, 0,
       {"Request 0,0 1024x64", "Request 0,0 1024x16", "Request 0,0 1024x64", "Request 0,0 1024x16"}},
      {"small screen", 64, 120, {}, zortest::UpdateAnswer::Every, 0, 0,
       {"Request 0,0 64x120", "Request 0,0 64x120", "Request 0,0 64x120", "Request 0,0 64x120 inc"}},
      // Pieces of 25 bytes every 10 ms: each 256-byte answer takes 100 ms.
      {"slow line", 16, 16, {}, zortest::UpdateAnswer::Every, 20, 0, twoProbes},
      {"slow line, read late", 16, 16, {}, zortest::UpdateAnswer::Every, 20, 1, twoProbes},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      zortest::ServerConfig config;
      config.width = c.width;
      config.height = c.height;
      config.answers = c.answers;
      config.answer = c.answer;
      config.throttleKbps = c.throttleKbps;
      config.lateRepliesMs = 3;
      zortest::ScriptedServer server(config);
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      s.busyProbes = c.busyProbes;
      s.startWithDefaults();
      // The round given up once goes on; how far depends on the timing.
      expectProbing(s, server, log, c.requests, static_cast<int>(c.requests.size()) - 2, false, c.answers.empty());
      EXPECT_EQ(0, s.busyProbes);
    }
  }

  // A server that keeps one requested region answers a probe asked for
  // ahead along with the one before, when something other than that one's
  // answer began first (here a rectangle the session is told of by hand,
  // as the whole screen answering a refresh would be): the session takes
  // both as answered and asks on, rather than waiting for an answer that
  // never comes on a still screen.
  TEST(AutoSelectorLoopback, AProbeAskedForAheadThatTheServerMergedHoldsNothingUp) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      // Whole-screen probes of 150 KB: the round's second goes out.
      zortest::ServerConfig config = flatDesktop(version, 240);
      config.refreshTicks = true;
      config.mergeRequests = true;
      zortest::ScriptedServer server(config);
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      s.startWithDefaults();
      const std::string whole = "Making Assisted Line-Speed estimation request, height 240";
      ASSERT_TRUE(s.runUntil([&] { return log.count(whole) == 2; })) << ::testing::PrintToString(log.lines());
      // The server holds the probe until its next tick, tens of
      // milliseconds away at least.
      s.selector.beginRect(rfb::Rect(0, 0, 640, 240), rfb::encodingRaw);
      ASSERT_EQ(3, log.count(whole));
      // The round ends either way; which way depends on how fast a loaded
      // machine reads the answers, not on the merge.
      auto roundEnded = [&] {
        return std::count(s.events.begin(), s.events.end(), "updateEnd in full colour") > 0 ||
               log.count("Line-speed probes found no fast line") > 0;
      };
      EXPECT_TRUE(s.runUntil(roundEnded)) << ::testing::PrintToString(log.lines());
      EXPECT_EQ(1, log.count("The probe asked for ahead came with the one before"));
    }
  }

  // A server that paces its own writes at 2500 kbit/s in pieces of 32 KB,
  // across a 20 Mbit/s line: every stretch within a piece comes fast, and
  // the meter fills a little with each probe; once it holds more than a
  // shaper lets pass, the figure is the line's, and at 2500 kbit/s the
  // round ends rather than probing on.
  TEST(AutoSelectorLineChange, ARoundPastWhatAShaperPassesEndsByTheFigure) {
    std::string why;
    if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
    zortest::checkAtThePaceSetUp([&] {
      zortest::ServerConfig config;
      config.image = zortest::Image(640, 480, {37, 113, 201, 255});
      config.throttleKbps = 2500;
      config.throttlePieceBytes = 32768;
      zortest::TcpLine line({20000, 5});
      std::unique_ptr<zortest::ScriptedServer> server = serverAcross(line, config);
      zortest::LogCapture log("AutoSelector");
      Session s(line.clientPort(server->port()), fixedClock, line.clientAddress());
      s.startWithDefaults();
      EXPECT_TRUE(s.runUntil([&] { return log.count("Line-speed probes found no fast line") > 0; }))
        << ::testing::PrintToString(log.lines());
      EXPECT_FALSE(s.selector.isFastLine());
      EXPECT_GE(3000, s.selector.estimator().kbitsPerSecond());
    });
  }

  // While the colour level stays, rounds of probes come again 2, 4, 8 ...
  // up to 60 s apart, and never before the line has carried 125 times a
  // round's bytes since it ended: over 800 kbit/s, a round of 16 KB waits
  // 21 s at least. From 4.0 on the session's timer sends each on a still
  // screen; before 4.0 a probe never goes out beside the session's request,
  // so that a still screen has its first round only. An update that shows
  // the line slow puts the next round off by the interval, so that updates
  // that keep coming hold it off (the clock's steps stop short of a round's
  // time, which the timer would meet before the update).
  TEST(AutoSelectorLoopback, RoundsComeAgainAtGrowingIntervals) {
    const int64_t second = plat::ticksPerSecond;
    struct Step {
      int64_t lag;
      long probes;
    };
    struct Case {
      const char* name;
      const char* version;
      bool updates;
      std::vector<Step> steps;
    } cases[] = {
      {"still screen 4.1", "RFB 004.001\n", false,
       {{1, 1}, {18, 1}, {24, 2}, {42, 2}, {48, 3}, {66, 3}, {72, 4}, {90, 4}, {96, 5}, {125, 5}, {131, 6},
        {188, 6}, {194, 7}}},
      {"still screen 3.8", "RFB 003.008\n", false, {{1, 1}, {30, 1}, {200, 1}}},
      {"updates show the line 3.8", "RFB 003.008\n", true, {{1, 1}, {4, 1}, {7, 1}, {10, 1}, {13, 1}, {16, 1},
                                                            {19, 1}, {22, 1}, {25, 1}}},
      {"updates show the line 4.1", "RFB 004.001\n", true, {{1, 1}, {4, 1}, {7, 1}, {10, 1}, {13, 1}, {16, 1},
                                                            {19, 1}, {22, 1}, {25, 1}}},
    };
    // An answer read late comes in a lump and shows nothing: a round goes
    // on, or comes, and the next waits for its bytes.
    zortest::checkAtThePaceSetUp([&] {
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zortest::ScriptedServer server(slowStrip(c.version));
        zortest::LogCapture log("AutoSelector");
        clockLag = 0;
        Session s(server, laggingClock);
        s.startWithDefaults();
        // The first round: 16 KB over 800 kbit/s shows the line slow.
        ASSERT_TRUE(s.runUntil([&] { return server.count(isIncrementalRequest) > 0; }));
        EXPECT_EQ(1, probesMade(log));
        for (const Step& step : c.steps) {
          clockLag = step.lag * second;
          // The whole 19 KB screen, as slow as the line.
          if (c.updates) ASSERT_NO_FATAL_FAILURE(screenChanges(s, server, {0, 0, 640, 30}));
          // Until no round is due or under way.
          ASSERT_TRUE(s.runUntil([&] { return s.selector.probeWaitMs() != 0 && !s.selector.probing(); }));
          EXPECT_EQ(step.probes, probesMade(log)) << step.lag << " s on" << ::testing::PrintToString(log.lines());
        }
        EXPECT_FALSE(s.selector.isFastLine());
      }
    });
    clockLag = 0;
  }

  // The user types as the round's first probe goes out: its answer still
  // comes, no probe follows it and the round ends. While the user keeps
  // typing no round begins; one does once ten seconds have passed
  // without input: from 4.0 on by the session's timer, before 4.0 with the
  // request after the next update.
  TEST(AutoSelectorLoopback, TheUsersInputEndsTheRoundAndHoldsTheNext) {
    const int64_t second = plat::ticksPerSecond;
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      bool framed = version[6] == '4';
      zortest::ScriptedServer server(flatDesktop(version));
      zortest::LogCapture log("AutoSelector");
      clockLag = 0;
      Session s(server, laggingClock);
      s.inputAfterProbes = 1;
      s.startWithDefaults();
      ASSERT_TRUE(s.runUntil([&] { return server.count(isIncrementalRequest) > 0; }));
      EXPECT_EQ(1, probesMade(log));
      EXPECT_EQ(1, log.count("Line-speed probes found no fast line"));
      EXPECT_FALSE(s.selector.isFastLine());
      // Past the next round's time, the user types on.
      clockLag = 100 * second;
      s.selector.userInput();
      if (framed) {
        EXPECT_NEAR(10000, s.selector.probeWaitMs(), 200);
      }
      // Before 4.0 a round goes with the request after an update.
      if (!framed) ASSERT_NO_FATAL_FAILURE(screenChanges(s, server, {0, 0, 64, 64}));
      EXPECT_EQ(1, probesMade(log));
      clockLag = 110 * second + second / 5;
      if (!framed) ASSERT_NO_FATAL_FAILURE(screenChanges(s, server, {0, 0, 64, 64}));
      ASSERT_TRUE(s.runUntil([&] { return probesMade(log) > 1; })) << ::testing::PrintToString(log.lines());
    }
    clockLag = 0;
  }

  // A desktop that changes mode while the round's first probe is on its
  // way: just before it reads the probe's request, the server sends a size
  // change and the whole new picture in Raw, enough to show the line fast
  // by itself. That picture is no answer to the probe, whose own answer
  // follows it in the old format: full colour goes out only after that
  // answer, before 4.0 with no other request out meanwhile. The session
  // is held until the answers in flight have been read, and is still up.
  TEST(AutoSelectorLoopback, APictureSentBeforeTheProbeWasReadIsNotItsAnswer) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      zortest::ServerConfig config = flatDesktop(version);
      config.fillSolid = false;
      config.resizeBeforeProbeWidth = 800;
      config.resizeBeforeProbeHeight = 600;
      zortest::ScriptedServer server(config);
      zortest::LogCapture log("AutoSelector");
      Session s(server);
      s.startWithDefaults();
      ASSERT_TRUE(s.runUntil("updateEnd in full colour")) << s.conn.closeReason().message
                                                          << ::testing::PrintToString(log.lines());
      // The whole screen in full colour came after whatever the server had
      // sent before it, and the session asks on.
      ASSERT_TRUE(s.runUntil([&] { return server.count(isIncrementalRequest) > 0; }));
      EXPECT_NE(rfb::CConnection::stateClosed, s.conn.state()) << s.conn.closeReason().message;
      std::vector<std::string> all = describeAll(selectionMessages(server));
      auto probe = std::find(all.begin(), all.end(), "Request 0,0 640x26");
      auto format = std::find(all.begin(), all.end(), "SetPixelFormat 32");
      ASSERT_NE(all.end(), format) << ::testing::PrintToString(all);
      EXPECT_LT(probe, format) << ::testing::PrintToString(all);
      if (version[6] == '3') {
        EXPECT_EQ(format, std::find_if(probe, format, [](const std::string& m) {
          return m.find(" inc") != std::string::npos;
        })) << ::testing::PrintToString(all);
      }
    }
  }

  // How the server answers: at once; on its own refresh clock (later and
  // later while the screen stays still), each answer's headers apart from
  // its pixels or all in one write; 20-40 ms after each request (later
  // after idling), in one write; or at once to updates but late to the
  // handshake and syncs, as one on a busy machine does; or 2.2 to 3 s
  // after each request (a virtual machine's console on a still screen).
  enum class Server { AtOnce, Ticks, OneWriteTicks, Defers, LateReplies, SlowTicks };

  // How the line is reached: straight; through a router that hands over
  // what has crossed in bursts every 10 ms; through a tunnel on this
  // machine whose far end crosses the line, as it is or leaving Nagle's
  // algorithm on toward the client; or through a token bucket that lets
  // 64 KB (or 128 KB, or 256 KB) pass at once and then the line's rate.
  enum class Path { Direct, Bursts, Tunnel, NagleTunnel, Bucket, BigBucket, HugeBucket };

  // What else runs: nothing, or a spinning process on each core.
  enum class Load { None, Cores };

  // Lines of the given rate and round trip (kbps 0: loopback as it is) to
  // a 3.8 server showing a flat 640x480 desktop, its one-colour tiles in a
  // fill encoding: the first update is small. The session may be busy for
  // a while right after its first probe went out, so that the answer
  // waits on the socket.
  struct Line {
    int kbps;
    int roundTripMs;
    Path path = Path::Direct;
    Server server = Server::AtOnce;
    int busyMs = 0;
    Load load = Load::None;
  };

  class AutoSelectorLine : public ::testing::TestWithParam<Line> {
  protected:
    void SetUp() override {
      std::string why;
      if (GetParam().kbps > 0 && !zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
    }
  };

  // Full colour on loopback and from 4 Mbit/s up; the colour level at
  // 2 Mbit/s and below, with the next round far enough off that the
  // round's answers are at most 1 % of what the line carries meanwhile,
  // however the line is reached and the server answers. Each line carries
  // one real TCP
  // connection end to end, so the server's initial window, slow start and
  // restart after idle are the kernel's.
  TEST_P(AutoSelectorLine, ColourFollowsTheLine) {
    zortest::checkAtThePaceSetUp([&] {
      const Line& line = GetParam();
      zortest::ServerConfig config;
      config.image = zortest::Image(640, 480, {37, 113, 201, 255});
      config.fillSolid = true;
      config.answerEncoding = zortest::ServerConfig::kFirstClientEncoding;
      config.refreshTicks = line.server == Server::Ticks;
      config.oneWriteTicks = line.server == Server::OneWriteTicks;
      config.deferAnswers = line.server == Server::Defers;
      config.lateRepliesMs = line.server == Server::LateReplies ? 10 : 0;
      std::unique_ptr<zortest::TcpLine> tcpLine;
      std::unique_ptr<zortest::ScriptedServer> server;
      if (line.kbps > 0) {
        zortest::TcpLine::Config c;
        c.kbps = line.kbps;
        c.roundTripMs = line.roundTripMs;
        c.tickMs = line.path == Path::Bursts ? 10 : 0;
        c.bucketBytes = line.path == Path::Bucket      ? 65536
                        : line.path == Path::BigBucket  ? 131072
                        : line.path == Path::HugeBucket ? 262144
                                                        : 0;
        c.tunnel = line.path == Path::Tunnel || line.path == Path::NagleTunnel;
        c.tunnelNagle = line.path == Path::NagleTunnel;
        tcpLine = std::make_unique<zortest::TcpLine>(c);
        server = serverAcross(*tcpLine, config);
      } else {
        server = std::make_unique<zortest::ScriptedServer>(config);
      }
      std::unique_ptr<zortest::BusyLoops> load;
      if (line.load == Load::Cores) load = std::make_unique<zortest::BusyLoops>(0);
      zortest::LogCapture log("AutoSelector");
      Session s = tcpLine ? Session(tcpLine->clientPort(server->port()), nullptr, tcpLine->clientAddress())
                          : Session(server->port(), nullptr);
      s.busyAfterProbe = line.busyMs;
      s.busyProbes = line.busyMs > 0 ? 1 : 0;
      s.startWithDefaults();
      bool fast = line.kbps == 0 || line.kbps >= 4000;
      // Taken as fast before the first format went out, the session asks
      // for full colour from the start rather than requesting a change.
      auto fullColour = [&] { return log.count("Using pixel format") > 0 && s.conn.pixelFormat().trueColour; };
      const char* ended = "Line-speed probes found no fast line; probing again in ";
      s.runUntil([&] { return fullColour() || log.count(ended) > 0; });
      EXPECT_EQ(fast, s.selector.isFastLine()) << s.selector.estimator().kbitsPerSecond() << " kbit/s"
        << ::testing::PrintToString(log.lines());
      EXPECT_EQ(fast, fullColour());
      EXPECT_GE(1, log.count("Requesting full colour"));
      if (!fast) {
        EXPECT_GE(3000, s.selector.lineKbits());
        // The round's answers are no more than 1 % of what the line carries
        // until the next.
        int64_t bytes = 0, waitS = -1;
        for (const std::string& l : log.lines()) {
          if (l.compare(0, 19, "Answer to a probe: ") == 0 && waitS < 0) bytes += std::atoll(l.c_str() + 19);
          if (l.compare(0, strlen(ended), ended) == 0 && waitS < 0) waitS = std::atoll(l.c_str() + strlen(ended));
        }
        EXPECT_LE(bytes * 100, waitS * line.kbps * 125) << bytes << " bytes, then " << waitS << " s"
                                                        << ::testing::PrintToString(log.lines());
      }
      // Straight over a slow line the figure is the line's, where the
      // server's window, still opening, does not hold the probe's answer
      // back by a round trip longer than the answer's time on the line.
      if (!fast && line.path == Path::Direct && line.roundTripMs <= 50) {
        EXPECT_GE(line.kbps * 5 / 4, s.selector.estimator().kbitsPerSecond());
        EXPECT_LE(line.kbps * 3 / 4, s.selector.estimator().kbitsPerSecond());
      }
    });
  }

  std::vector<Line> lines() {
    std::vector<Line> out;
    const Server servers[] = {Server::AtOnce, Server::Ticks, Server::OneWriteTicks, Server::Defers,
                              Server::LateReplies};
    for (Server server : servers)
      for (Load load : {Load::None, Load::Cores}) out.push_back({0, 0, Path::Direct, server, 0, load});
    out.push_back({0, 0, Path::Direct, Server::AtOnce, 300});
    for (int kbps : {8000, 20000, 100000})
      for (int roundTripMs : {5, 20, 50, 100})
        for (Server server : {Server::AtOnce, Server::Defers, Server::LateReplies})
          out.push_back({kbps, roundTripMs, Path::Direct, server});
    for (int kbps : {20000, 100000})
      for (Path path : {Path::Bursts, Path::Tunnel}) out.push_back({kbps, 50, path});
    out.push_back({20000, 50, Path::Direct, Server::AtOnce, 300});
    for (int kbps : {800, 2000})
      for (int roundTripMs : {5, 50, 100})
        for (Path path : {Path::Direct, Path::Bursts, Path::Tunnel, Path::Bucket}) out.push_back({kbps, roundTripMs, path});
    for (int kbps : {800, 2000})
      for (int roundTripMs : {5, 100})
        for (Path path : {Path::Direct, Path::Tunnel})
          for (Server server : {Server::Ticks, Server::OneWriteTicks, Server::Defers, Server::LateReplies})
            out.push_back({kbps, roundTripMs, path, server});
    for (int kbps : {800, 2000}) out.push_back({kbps, 50, Path::Direct, Server::AtOnce, 300});
    for (int roundTripMs : {50, 100}) out.push_back({2000, roundTripMs, Path::BigBucket});
    for (int kbps : {800, 2000})
      for (int roundTripMs : {5, 50, 100}) out.push_back({kbps, roundTripMs, Path::HugeBucket});
    for (int roundTripMs : {5, 50, 100})
      for (Server server : {Server::AtOnce, Server::Defers, Server::LateReplies})
        out.push_back({4000, roundTripMs, Path::Direct, server});
    for (int roundTripMs : {5, 50}) out.push_back({2500, roundTripMs});
    for (int kbps : {2000, 8000, 20000, 100000})
      for (int roundTripMs : {5, 20, 50}) out.push_back({kbps, roundTripMs, Path::NagleTunnel});
    return out;
  }

  std::string lineName(const ::testing::TestParamInfo<Line>& info) {
    const Line& l = info.param;
    std::string name = l.kbps ? std::to_string(l.kbps) + "kbps_" + std::to_string(l.roundTripMs) + "ms" : "loopback";
    const char* paths[] = {"", "_bursts", "_tunnel", "_nagle", "_bucket", "_bucket128k", "_bucket256k"};
    name += paths[static_cast<int>(l.path)];
    const char* servers[] = {"", "_ticks", "_onewriteticks", "_defers", "_latereplies", "_slowticks"};
    name += servers[static_cast<int>(l.server)];
    return name + (l.busyMs ? "_busy" + std::to_string(l.busyMs) : "") + (l.load == Load::Cores ? "_loaded" : "");
  }

  INSTANTIATE_TEST_SUITE_P(Lines, AutoSelectorLine, ::testing::ValuesIn(lines()), lineName);

  // A line that becomes fast mid-session is taken as fast by the next
  // round of probes, due within two minutes of the first, whatever kind of
  // server: a busy desktop over 2 Mbit/s keeps the colour level; then the
  // line carries 20 Mbit/s, a whole screen comes (too little to fill the
  // meter by itself), and once the round is due its probes fill it and
  // bring full colour: from 4.0 on by the session's timer on a still
  // screen, before 4.0 with the request after the next update. A server
  // that answers each request 2.2 to 3 s after it came (a virtual
  // machine's console on a still screen) lets the meter empty through
  // each wait, so that answers of 256 KB, however fast, never fill it:
  // after an answer that waited that long the next probe asks for so much
  // that its answer alone passes a shaper's burst.
  class RaisedLine : public ::testing::TestWithParam<std::tuple<const char*, Server>> {};

  TEST_P(RaisedLine, IsTakenAsFastWithinTwoMinutes) {
    std::string why;
    if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
    const char* version = std::get<0>(GetParam());
    const Server kind = std::get<1>(GetParam());
    zortest::checkAtThePaceSetUp([&] {
      zortest::ServerConfig config;
      config.version = version;
      config.image = zortest::Image::photo(1024, 768);
      config.answerEncoding = zortest::ServerConfig::kFirstClientEncoding;
      config.refreshTicks = kind == Server::Ticks;
      config.oneWriteTicks = kind == Server::OneWriteTicks;
      config.deferAnswers = kind == Server::Defers || kind == Server::SlowTicks;
      config.lateRepliesMs = kind == Server::LateReplies ? 10 : 0;
      if (kind == Server::SlowTicks) {
        config.deferLeastMs = zortest::ServerConfig::kSlowTickLeastMs;
        config.deferMostMs = zortest::ServerConfig::kSlowTickMostMs;
      }
      zortest::TcpLine line({2000, 50});
      std::unique_ptr<zortest::ScriptedServer> server = serverAcross(line, config);
      zortest::LogCapture log("AutoSelector");
      clockLag = 0;
      Session s(line.clientPort(server->port()), laggingClock, line.clientAddress());
      s.startWithDefaults();
      const char* ended = "Line-speed probes found no fast line";
      ASSERT_TRUE(s.runUntil([&] { return s.selector.isFastLine() || log.count(ended) > 0; }));
      ASSERT_FALSE(s.selector.isFastLine()) << ::testing::PrintToString(log.lines());
      auto updates = [&] { return std::count(s.events.begin(), s.events.end(), "updateEnd"); };
      long before = updates();
      line.setKbps(20000);
      server->sendFullPicture(zortest::encoding::ZRLE);
      ASSERT_TRUE(s.runUntil([&] { return updates() > before; }));
      clockLag = 120 * plat::ticksPerSecond;
      if (version[6] == '3') server->sendFullPicture(zortest::encoding::ZRLE);
      // From 4.0 on a format change waits for the probe asked for ahead.
      s.runUntil([&] { return log.count("Requesting full colour") > 0 || log.count(ended) > 1; });
      clockLag = 0;
      EXPECT_TRUE(s.selector.isFastLine()) << s.selector.estimator().kbitsPerSecond() << " kbit/s"
        << ::testing::PrintToString(log.lines());
      EXPECT_EQ(1, log.count("Requesting full colour"));
    });
  }

  std::string raisedLineName(const ::testing::TestParamInfo<std::tuple<const char*, Server>>& info) {
    const char* names[] = {"atonce", "ticks", "onewriteticks", "defers", "latereplies", "slowticks"};
    return std::string(std::get<0>(info.param)[6] == '3' ? "v38_" : "v41_") + names[int(std::get<1>(info.param))];
  }

  INSTANTIATE_TEST_SUITE_P(
    Servers, RaisedLine,
    ::testing::Combine(::testing::Values("RFB 003.008\n", "RFB 004.001\n"),
                       ::testing::Values(Server::AtOnce, Server::Ticks, Server::OneWriteTicks, Server::Defers,
                                         Server::LateReplies, Server::SlowTicks)),
    raisedLineName);

  // A round that ended with the meter high (here a shaper's burst, then
  // a line as fast as its drain) leaves no baseline for the next: the
  // meter keeps its value while nothing arrives. Raised to 3.5 Mbit/s,
  // where only the fourth answer of the most passes a shaper's burst, the
  // line is taken as fast by the next round (once the clock has passed
  // the wait the first round's cost set), not held in the colour map by
  // rounds whose answers never rise above what the old line left.
  TEST(AutoSelectorLineChange, TheRoundAfterAHighMeterStartsFromNothing) {
    std::string why;
    if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
    zortest::checkAtThePaceSetUp([&] {
      zortest::ServerConfig config = flatDesktop("RFB 004.001\n");
      zortest::TcpLine::Config c;
      c.kbps = 2000;
      c.roundTripMs = 100;
      c.bucketBytes = 262144;
      zortest::TcpLine line(c);
      std::unique_ptr<zortest::ScriptedServer> server = serverAcross(line, config);
      zortest::LogCapture log("AutoSelector");
      clockLag = 0;
      Session s(line.clientPort(server->port()), laggingClock, line.clientAddress());
      s.startWithDefaults();
      const char* ended = "Line-speed probes found no fast line";
      ASSERT_TRUE(s.runUntil([&] { return s.selector.isFastLine() || log.count(ended) > 0; }));
      ASSERT_FALSE(s.selector.isFastLine()) << ::testing::PrintToString(log.lines());
      line.setKbps(3500, true);
      clockLag = (s.selector.probeWaitMs() + 1000) * plat::ticksPerMs;
      s.runUntil([&] { return s.selector.isFastLine() || log.count(ended) > 1; });
      clockLag = 0;
      EXPECT_TRUE(s.selector.isFastLine()) << ::testing::PrintToString(log.lines());
      EXPECT_EQ(1, log.count(ended)) << ::testing::PrintToString(log.lines());
    });
  }

  // Leaving JRLE (here the preferred encoding) replaces the lossy picture with a full update.
  TEST(AutoSelectorLoopback, LeavingJrleRequestsTheWholeScreen) {
    zortest::ServerConfig config;
    config.version = "RFB 004.001\n";
    config.width = 40;
    config.height = 30;
    config.announcedEncodings = {rfb::encodingJRLE};
    config.answer = zortest::UpdateAnswer::Every;
    zortest::ScriptedServer server(config);
    Session s(server);
    s.requestNext = false;
    s.selector.setOptions(false, true, "pal8", rfb::encodingJRLE, false);
    s.start();
    ASSERT_TRUE(s.runUntil("updateEnd"));
    s.events.clear();
    s.selector.requestNextUpdate();
    ASSERT_TRUE(s.runUntil("updateEnd"));
    s.selector.setOptions(false, true, "pal8", rfb::encodingZRLE, false);
    s.events.clear();
    s.selector.requestNextUpdate();
    ASSERT_TRUE(s.runUntil("updateEnd"));
    std::vector<std::string> all = waitForSelection(server, 7);
    std::vector<std::string> tail(all.end() - 3, all.end());
    EXPECT_EQ(std::vector<std::string>({"Request 0,0 40x30 inc", "SetEncodings 16",
                                        "Request 0,0 40x30"}),
              tail);
  }

  // Replies within a millisecond: a local path.
  void measureFastLine(rfb::LineSpeedEstimator& estimator) { estimator.replyRoundTrip(plat::ticksPerMs); }

  // Option handling needs no server: a connection that has not started
  // sends nothing and only records what is due.
  struct AutoSelectorOptions : ::testing::Test {
    AutoSelectorOptions() : conn(&cb), selector(&conn, fixedClock) {
      selector.setNativePF(rfb::PixelFormat::rgb888());
    }
    rfbtest::RecordingCallback cb;
    rfb::CConnection conn;
    AutoSelector selector;
  };

  TEST_F(AutoSelectorOptions, ColourLevels) {
    selector.setOptions(true, false, "full", rfb::encodingZRLE, false);
    EXPECT_TRUE(selector.wantFullColour());
    selector.setOptions(true, false, "rgb444", rfb::encodingZRLE, false);
    EXPECT_FALSE(selector.wantFullColour());
    const rfb::PixelFormat& pf = selector.chosenPF();
    EXPECT_EQ(12, pf.depth);
    EXPECT_EQ(16, pf.bpp);
    EXPECT_EQ(15, pf.redMax);
    EXPECT_EQ(8, pf.redShift);
  }

  // A level that does not parse keeps the previous one whole, so a half-
  // parsed format is never sent.
  TEST_F(AutoSelectorOptions, BadColourLevelKeepsThePreviousLevel) {
    selector.setOptions(true, false, "pal8", rfb::encodingZRLE, false);
    for (const char* bad : {"pal9", "rgb4x4", "bgr12", "grey"}) {
      SCOPED_TRACE(bad);
      try {
        selector.setOptions(true, false, bad, rfb::encodingZRLE, false);
        ADD_FAILURE() << "accepted";
      } catch (plat::Exception& e) {
        EXPECT_STREQ("Bad ColourLevel", e.str());
      }
      EXPECT_TRUE(selector.colourLevelPF().equal(rfb::PixelFormat::pal8()));
      EXPECT_FALSE(selector.colourLevelPF().trueColour);
    }
  }

  TEST_F(AutoSelectorOptions, DecisionTable) {
    plat::ConfigParameter* lossy = plat::Configuration::global()->get("AutoSelectLossy");
    ASSERT_NE(nullptr, lossy);
    struct Case {
      bool autoSelect, fastLine, jrle, fullColour;
      int encoding;
      bool full;
    } cases[] = {
      {false, false, true, false, rfb::encodingHextile, false},
      {false, true, false, true, rfb::encodingHextile, true},
      {true, true, true, false, rfb::encodingTRLE, true},
      {true, false, true, false, rfb::encodingJRLE, true},
      {true, false, false, false, rfb::encodingZRLE, false},
      {true, false, false, true, rfb::encodingZRLE, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(&c - cases));
      rfb::CConnection fresh(&cb);
      AutoSelector sel(&fresh, fixedClock);
      if (c.jrle) fresh.peerEncodings = {rfb::encodingJRLE};
      if (c.fastLine) {
        measureFastLine(sel.estimator());
        sel.setOptions(true, false, "pal8", rfb::encodingHextile, false);
      }
      sel.setOptions(c.autoSelect, c.fullColour, "pal8", rfb::encodingHextile, false);
      EXPECT_EQ(c.encoding, sel.chooseEncoding());
      EXPECT_EQ(c.full, sel.wantFullColour());
    }
    // Without lossy encodings allowed JRLE is never chosen.
    lossy->setParam("0", 50);
    rfb::CConnection fresh(&cb);
    fresh.peerEncodings = {rfb::encodingJRLE};
    AutoSelector sel(&fresh, fixedClock);
    sel.setOptions(true, false, "pal8", rfb::encodingHextile, false);
    EXPECT_EQ(rfb::encodingZRLE, sel.chooseEncoding());
    lossy->setParam("1", 50);
  }

  // An answer that a shaper's burst let pass reads faster than the line;
  // while the colour level stays for a slow line the figure says so too.
  TEST_F(AutoSelectorOptions, TheFigureShownAgreesWithTheLevelKept) {
    rfb::LineSpeedEstimator& estimator = selector.estimator();
    estimator.requestSent();
    estimator.socketRead(65536, 2 * plat::ticksPerMs, true);
    estimator.socketRead(262144, 50 * plat::ticksPerMs, true);
    estimator.endAnswer();
    ASSERT_LT(10000, estimator.kbitsPerSecond());
    selector.setOptions(true, false, "pal8", rfb::encodingZRLE, false);
    EXPECT_FALSE(selector.wantFullColour());
    // Full colour stays in use until the change to the level goes out.
    conn.setPixelFormat(selector.fullColourPF());
    EXPECT_EQ(estimator.kbitsPerSecond(), selector.lineKbits());
    conn.setPixelFormat(rfb::PixelFormat::pal8());
    EXPECT_EQ(3000, selector.lineKbits());
    // Where the level follows no judgement of the line, the figure is the
    // estimator's own.
    selector.setOptions(true, true, "pal8", rfb::encodingZRLE, false);
    EXPECT_EQ(estimator.kbitsPerSecond(), selector.lineKbits());
    selector.setOptions(false, false, "pal8", rfb::encodingZRLE, false);
    EXPECT_EQ(estimator.kbitsPerSecond(), selector.lineKbits());
  }

  TEST_F(AutoSelectorOptions, SwitchingAutoSelectOffKeepsThePreferredEncoding) {
    measureFastLine(selector.estimator());
    selector.setOptions(true, false, "pal8", rfb::encodingZRLE, false);
    EXPECT_TRUE(selector.isFastLine());
    EXPECT_EQ(rfb::encodingTRLE, selector.chooseEncoding());
    selector.setOptions(false, false, "pal8", rfb::encodingHextile, false);
    EXPECT_EQ(rfb::encodingHextile, selector.chooseEncoding());
    EXPECT_FALSE(selector.wantFullColour());
  }

  // Framed rectangles are measured by their bytes as well: one of 9000
  // bytes that arrives over a while counts, at the line's pace.
  TEST(AutoSelectorLoopback, FramedRectanglesAreMeasured) {
    zortest::ServerConfig config;
    config.version = "RFB 004.001\n";
    config.width = 50;
    config.height = 45;
    config.throttleKbps = 2000;
    zortest::ScriptedServer server(config);
    Session s(server);
    s.selector.setOptions(false, true, "pal8", rfb::encodingRaw, false);
    s.start();
    ASSERT_TRUE(s.runUntil("updateEnd"));
    EXPECT_LT(0, s.selector.estimator().kilobitsCounted());
    EXPECT_GT(3000, s.selector.estimator().kbitsPerSecond());
  }

}
