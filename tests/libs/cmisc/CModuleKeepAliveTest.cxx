/*
 * Checks that the keep-alive options reach the connection's timers and that a missing answer
 * closes the connection. The fixture sets options by name, and the tests read the effect from the
 * two timers of session.conn, which exist only once start has made a connection. Variants of the
 * fixture change the scripted server: one leaves sync requests unanswered, another speaks a
 * version without them.
 */
#include "libs/cmisc/CFeatureKeepAlive.h"
#include "libs/cmisc/CModuleKeepAlive.h"
#include "libs/cmisc/CModuleReconnector.h"

#include "libs/vwr/CConn.h"

#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

  // A live session with the keep-alive options and module; the server
  // speaks 4.1, so keep-alives are sent.
  struct KeepAlive : vwrtest::LiveSession {
    explicit KeepAlive(const char* version = "RFB 004.001\n", bool answerSync = true)
      : vwrtest::LiveSession(configFor(version, answerSync)) {
      // Needed only to add its parameters to the session's options, which keep them after this
      // local feature is gone. It uses a manager of its own, apart from the one in the base
      // fixture.
      cmisc::CFeatureKeepAlive feature(&ownMgr);
      feature.registerParameters(session.options);
      module = new cmisc::CModuleKeepAlive(&session);
      session.addModule(module, true);
    }
    ~KeepAlive() override {
      // The module is taken out of the session before it is deleted; the test owns it.
      session.addModule(module, false);
      delete module;
    }
    static zortest::ServerConfig configFor(const char* version, bool answerSync) {
      zortest::ServerConfig c = config(version);
      c.answerSync = answerSync;
      return c;
    }
    void set(const char* name, const char* value) { session.options.set(name, value, 50); }
    plat::Timer* keepAliveTimer() { return session.conn->keepAliveTimer(); }

    vwr::CFeatureMgr ownMgr;
    cmisc::CModuleKeepAlive* module;
  };

  // Speaks 4.1, so keep-alives are sent to it, but their sync requests get no answer.
  struct SilentServer : KeepAlive {
    SilentServer() : KeepAlive("RFB 004.001\n", false) {}
  };

  struct OldServer : KeepAlive {
    OldServer() : KeepAlive("RFB 003.008\n") {}
  };

}

TEST_F(KeepAlive, OptionsReachEachNewConnectionAndChangesOnlyTheCurrentOne) {
  EXPECT_EQ(60, session.options.getIntParameter("KeepAliveInterval")->getValue());
  EXPECT_EQ(0, session.options.getIntParameter("KeepAliveResponseTimeout")->getValue());
  // Set with no connection: the next one gets it.
  set("KeepAliveInterval", "30");
  start();
  ASSERT_TRUE(keepAliveTimer()->isRunning());
  // The option counts seconds and the timer milliseconds: 30 becomes 30000.
  EXPECT_EQ(30000, keepAliveTimer()->getInterval());

  set("KeepAliveInterval", "7");
  EXPECT_EQ(7000, keepAliveTimer()->getInterval());
  // The response time-out waits for the next keep-alive: the timer runs on.
  set("KeepAliveResponseTimeout", "5");
  EXPECT_EQ(7000, keepAliveTimer()->getInterval());
  EXPECT_FALSE(session.conn->replyTimer()->isRunning());

  set("KeepAliveInterval", "0");
  // An interval of 0 turns keep-alives off and stops the running timer.
  EXPECT_FALSE(keepAliveTimer()->isRunning());
}

TEST_F(SilentServer, AnUnansweredKeepAliveClosesTheConnectionAndTheReconnectorTakesOver) {
  // Added before the connection starts, so that it is in place when the connection closes.
  cmisc::CModuleReconnector* reconnector = new cmisc::CModuleReconnector(&session);
  session.addModule(reconnector, true);
  // Interval set last: the first keep-alive already waits for its answer.
  set("KeepAliveInterval", "1");
  set("KeepAliveResponseTimeout", "1");
  start();
  // With both values at 1, the close is due after about two seconds: one until the keep-alive is
  // sent, one waiting for its answer.
  ASSERT_TRUE(pumpUntil([&] { return !tcpModule()->closes.empty(); }));
  EXPECT_STREQ("Timed out waiting for response to \"keep alive\" message",
               tcpModule()->closes[0].message);
  // The reconnector schedules a new attempt, and no alert is shown for the time-out.
  EXPECT_TRUE(reconnector->attemptTimer.isRunning());
  EXPECT_TRUE(alert.messages.empty());
  session.addModule(reconnector, false);
  delete reconnector;
}

TEST_F(OldServer, BelowVersion4TheConnectionSendsNone) {
  // Capturing has to begin before start, because the message is logged while connecting.
  zortest::LogCapture log("RfbConnection");
  start();
  EXPECT_TRUE(log.has("Peer does not support sync, KeepAlive disabled"));
  EXPECT_FALSE(keepAliveTimer()->isRunning());
}
