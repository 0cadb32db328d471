/*
 * Checks when a lost connection is tried again, after what delay, and what is drawn over the
 * picture meanwhile. The first tests run a live session against a test server, move the
 * reconnector's clock by hand and mostly fire the pending attempt themselves, so delays are read
 * from the timer's interval and not sat through. The overlay tests need no connection: they draw
 * into a pixel buffer in memory and look at the resulting colours.
 */
#include "libs/cmisc/CModuleReconnector.h"

#include "lib1/io/TcpConnector.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/Resource.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "libs/vwr/CConn.h"

#include "tests/libs/vwr/SessionHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

  using zortest::ClientMessage;

  // Nothing listens on the port: every attempt fails before initialisation.
  const int deadPort = 1;

  // A live 4.1 session with the reconnector on a clock the test moves.
  struct Reconnect : vwrtest::LiveSession {
    // The base is built before any member of this struct, so serving() is static and uses none of
    // them.
    Reconnect() : vwrtest::LiveSession(serving()) {
      reconnector = new cmisc::CModuleReconnector(&session);
      // Reads the member at each call, so a step made by seconds() is seen at once.
      reconnector->clock = [this] { return now; };
      session.addModule(reconnector, true);
    }
    ~Reconnect() override {
      // The session must let go of the reconnector before it is deleted, and the base, which holds
      // the session, is destroyed only after this body.
      session.addModule(reconnector, false);
      delete reconnector;
    }
    // A 4.1 server that takes every reconnection.
    static zortest::ServerConfig serving() {
      zortest::ServerConfig c = config("RFB 004.001\n");
      // Zero puts no limit on the number of connections served.
      c.connections = 0;
      return c;
    }
    void toPort(int port) {
      // Applies to the attempts that follow, not to a connection already open. The port is
      // captured by value because the parameter is gone by the time the connector is made.
      tcpModule()->makeConnector = [port] { return new io::TcpConnector("127.0.0.1", port); };
    }
    // Waits until the session has taken its decision on a lost connection.
    bool waiting() { return pumpUntil([&] { return reconnector->attemptTimer.isRunning(); }); }
    bool closedForGood() { return pumpUntil([&] { return !alert.messages.empty(); }); }
    // The pending attempt, at once.
    void attempt() {
      // The timer is stopped before its handler is called directly, so the event loop cannot fire
      // the same attempt a second time.
      ASSERT_TRUE(reconnector->attemptTimer.isRunning());
      reconnector->attemptTimer.stop();
      reconnector->timerExpired(&reconnector->attemptTimer);
    }
    // Moves only the reconnector's clock; real timers go on at their own pace.
    void seconds(int s) { now += s * plat::ticksPerSecond; }
    void loseEstablished() {
      start();
      // Ten seconds is more than the 2 s that make a connection long-lived, so the delays begin at
      // 1 s.
      seconds(10);
      server.closeConnection();
    }

    int64_t now = 1000 * plat::ticksPerSecond;
    cmisc::CModuleReconnector* reconnector;
  };

  // One case of a table.
  struct ReconnectCase : Reconnect {
    // Test leaves this function pure, so an empty body lets the table create the fixture as an
    // ordinary local object. Only its constructor and destructor run then, not SetUp or TearDown.
    void TestBody() override {}
  };

}

TEST_F(Reconnect, DelaysGrowBySecondsUntilTwentyMinutesHavePassed) {
  loseEstablished();
  ASSERT_TRUE(waiting());
  EXPECT_EQ(1000, reconnector->attemptTimer.getInterval());
  EXPECT_TRUE(alert.messages.empty());

  toPort(deadPort);
  // Each failed attempt adds one second to the delay. The old interval stays readable until the
  // failure is handled, so the loop waits for the new value and a running timer together.
  for (int expected : {2000, 3000, 4000}) {
    attempt();
    ASSERT_TRUE(pumpUntil([&] { return reconnector->attemptTimer.getInterval() == expected &&
                                       reconnector->attemptTimer.isRunning(); }))
      << expected;
  }
  // Exactly 1200 s after the loss a failed attempt is still followed by another, at 5 s. One
  // second later, at 1201 s, the next failure closes the session.
  seconds(1200);
  attempt();
  ASSERT_TRUE(pumpUntil([&] { return reconnector->attemptTimer.getInterval() == 5000; }));
  seconds(1);
  attempt();
  ASSERT_TRUE(closedForGood());
  EXPECT_FALSE(reconnector->attemptTimer.isRunning());
}

TEST_F(Reconnect, ALongLivedConnectionStartsAgainAtOneSecondAShortOneContinues) {
  loseEstablished();
  ASSERT_TRUE(waiting());
  toPort(deadPort);
  attempt();
  // The failed attempt raises the delay to 2 s, which gives the short connection below something
  // to continue from.
  ASSERT_TRUE(pumpUntil([&] { return reconnector->attemptTimer.getInterval() == 2000; }));

  // Back to the server: up, and lost again within 2 s of initialisation.
  toPort(server.port());
  attempt();
  ASSERT_TRUE(pumpUntil([&] { return session.conn && session.conn->initialised; }));
  EXPECT_FALSE(reconnector->spinner.isRunning());
  // One second up is too short to count as a recovery, so the delay goes on from 2 to 3 s.
  seconds(1);
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return reconnector->attemptTimer.getInterval() == 3000; }));

  // Up for more than 2 s: the delays start from 1 s again.
  attempt();
  ASSERT_TRUE(pumpUntil([&] { return session.conn && session.conn->initialised; }));
  seconds(3);
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return reconnector->attemptTimer.isRunning() &&
                                     reconnector->attemptTimer.getInterval() == 1000; }));
  EXPECT_TRUE(alert.messages.empty());
}

TEST_F(Reconnect, ReleasingButtonOneRetriesAtOnce) {
  loseEstablished();
  ASSERT_TRUE(waiting());
  // The press alone changes nothing; the release sets both the interval and the stored delay to 0.
  session.pointerEvent({5, 5}, 1, false);
  EXPECT_EQ(1000, reconnector->attemptTimer.getInterval());
  session.pointerEvent({5, 5}, 0, false);
  EXPECT_EQ(0, reconnector->attemptTimer.getInterval());
  EXPECT_EQ(0, reconnector->delayMs);
  // The event loop fires the attempt here, without attempt(). The count is 2 because the first
  // connection is included.
  ASSERT_TRUE(pumpUntil([&] { return server.connectionCount() == 2; }));
}

TEST(ReconnectTable, LossesThatAreNotRetried) {
  struct Case {
    const char* name;
    // Brings about the loss on a fixture passed in by the loop, so the cases hold no state of
    // their own.
    std::function<void(ReconnectCase&)> lose;
  };
  Case cases[] = {
    {"AutoReconnect off",
     [](ReconnectCase& t) {
       // Set before the session starts, so the option is already off when the connection is lost.
       t.session.options.set("AutoReconnect", "0", 50);
       t.loseEstablished();
     }},
    {"terminated by user",
     [](ReconnectCase& t) {
       t.start();
       t.server.sendClose("Session terminated by user", true, true, "Terminated");
     }},
    {"refusal flags",
     [](ReconnectCase& t) {
       t.start();
       t.server.sendClose("Go away", true, false, "Refused");
     }},
    {"incoming",
     [](ReconnectCase& t) {
       t.start();
       // Set only after the start: the decision reads the flag when the connection is lost.
       t.session.incoming = true;
       t.server.closeConnection();
     }},
    {"reconnection not allowed",
     [](ReconnectCase& t) {
       t.start();
       t.session.reconnectAllowed = false;
       t.server.closeConnection();
     }},
    {"never connected",
     [](ReconnectCase& t) {
       // The very first attempt fails here, so there was no established connection to restore.
       t.toPort(deadPort);
       t.session.start(nullptr, false);
     }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server, session and reconnector for each case, so that no delay or alert carries over
    // to the next.
    ReconnectCase t;
    c.lose(t);
    // Giving up shows as an alert with no attempt pending. A failure here leaves the whole test,
    // and the remaining cases do not run.
    ASSERT_TRUE(t.closedForGood());
    EXPECT_FALSE(t.reconnector->attemptTimer.isRunning());
  }
}

TEST(ReconnectSpinner, AMissingFrameIsAnError) {
  // Resources are registered for the whole process, so the frame is kept here and put back at the
  // end for later tests.
  qnutil::Resource kept = qnutil::findResource("spinner05.png");
  ASSERT_NE(0, kept.size);
  qnutil::registerResource("spinner05.png", 0, nullptr);
  vwr::CSession session(nullptr, nullptr, nullptr);
  try {
    cmisc::CModuleReconnector module(&session);
    // Reached only when the constructor accepts the empty frame.
    ADD_FAILURE() << "made without a frame";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("Bad PNG file name 'spinner05.png'", e.str());
  }
  qnutil::registerResource("spinner05.png", kept.size, kept.data);
}

namespace {

  // A buffer of one format filled with one colour, to draw the overlay on.
  struct Canvas : rfb::RenderingHandler {
    Canvas(const rfb::PixelFormat& pf, rfb::ColourMap* cm = nullptr)
      : pb(pf, rfb::Point(400, 300), cm) {
      renderBuffer = &pb;
    }
    // Stays set once the whole buffer has been reported in one rectangle, whatever smaller ones
    // come before or after.
    void rectDamaged(const rfb::Rect& r) override { fullDamaged |= r == pb.getRect(); }
    // Converts the stored pixel back through the buffer's own format and colour map, so checks
    // compare colours whatever the depth or byte order.
    rfb::Rgba at(int x, int y) {
      rfb::Rgba c;
      pb.getPf().pixelToRgba(pb.getPixel(rfb::Point(x, y)), &c, pb.getColourMap());
      return c;
    }
    rfb::ManagedPixelBuffer pb;
    bool fullDamaged = false;
  };

  // Counts only full white across the canvas's 400 columns; the blended edges of letters are left
  // out.
  int whiteInRow(Canvas& c, int y) {
    int n = 0;
    for (int x = 0; x < 400; x++) {
      rfb::Rgba p = c.at(x, y);
      n += p.r == 255 && p.g == 255 && p.b == 255;
    }
    return n;
  }

}

TEST(ReconnectOverlay, TrueColourDimsToGreyColourMappedGoesBlack) {
  struct Format {
    const char* name;
    rfb::PixelFormat pf;
    int white;  // what white becomes
  };
  Format formats[] = {
    {"32 little", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), 90},
    {"32 big", rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0), 90},
    {"16 big", rfb::PixelFormat(16, 16, true, true, 31, 63, 31, 11, 5, 0), 90},
  };
  plat::TimerManager timers;
  vwr::CSession session(nullptr, nullptr, nullptr);
  for (Format& f : formats) {
    SCOPED_TRACE(f.name);
    cmisc::CModuleReconnector module(&session);
    Canvas c(f.pf);
    c.pb.fillRect(c.pb.getRect(), f.pf.rgbaToPixel(rfb::Rgba(255, 255, 255, 255), nullptr));
    module.drawOverlay(&c, c.pb.getRect(), "Connection reset");
    // The canvas is destroyed before the module, so the spinner is stopped while both still exist.
    module.spinner.stop();
    // The corner lies clear of the spinner and the texts, so it shows the dimming alone. In five
    // bits 90 is nearest to step 11 of 31, which reads back as about 90.
    rfb::Rgba corner = c.at(0, 0);
    // 16-bit channels round to their nearest step.
    EXPECT_NEAR(f.white, corner.r, 4);
    EXPECT_EQ(corner.r, corner.b);
    EXPECT_TRUE(c.fullDamaged);
  }

  // The texts stand below the centred spinner, white on the dimmed picture.
  cmisc::CModuleReconnector module(&session);
  Canvas c(formats[0].pf);
  // Black stays black when dimmed, so white pixels can only come from what the overlay draws.
  c.pb.fillRect(c.pb.getRect(), 0);
  module.drawOverlay(&c, c.pb.getRect(), "Connection reset");
  module.spinner.stop();
  int frameH = module.spinner.canvas.height();
  // The first two terms give the middle of the centred frame, close to row 150, and the text
  // starts 60 rows below. With a frame 100 high that is 100 + 50 + 60 = 210, so rows 210 to 269
  // are searched and row 208 must have no white.
  int firstLine = (300 - frameH) / 2 + frameH / 2 + 60;
  int lit = 0;
  for (int y = firstLine; y < firstLine + 60; y++) lit += whiteInRow(c, y);
  EXPECT_GT(lit, 50);
  EXPECT_EQ(0, whiteInRow(c, firstLine - 2));
  EXPECT_EQ(rfb::Rgba(0, 0, 0, 255), c.at(0, 0));
}

TEST(ReconnectOverlay, AColourMappedPictureIsBlackedOut) {
  rfb::ManagedColourMap map(256);
  map.set(0, rfb::Rgb(0, 0, 0));
  map.set(1, rfb::Rgb(255, 255, 255));
  map.set(2, rfb::Rgb(10, 200, 30));
  // The pixels of this format are indexes into the map, not colours, so they cannot be dimmed by
  // scaling their value.
  rfb::PixelFormat pf(8, 8, false, false, 0, 0, 0, 0, 0, 0);
  plat::TimerManager timers;
  vwr::CSession session(nullptr, nullptr, nullptr);
  cmisc::CModuleReconnector module(&session);
  Canvas c(pf, &map);
  // Index 2 is neither black nor white, so both the blackout and the lettering stand out from the
  // original picture.
  c.pb.fillRect(c.pb.getRect(), 2);
  module.drawOverlay(&c, c.pb.getRect(), "Connection reset");
  module.spinner.stop();
  // Index 0 is the map's black entry.
  EXPECT_EQ(0u, c.pb.getPixel(rfb::Point(0, 0)));
  int lit = 0;
  for (int y = 0; y < 300; y++) lit += whiteInRow(c, y);
  EXPECT_GT(lit, 50);
}
