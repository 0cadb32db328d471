#include "libs/vwr/CSession.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/rfb/CSecType.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecTypes.h"
#include "lib2/rfb/CursorWithMask.h"
#include "libs/vwr/CConn.h"

#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using vwrtest::Journal;
using vwrtest::LiveSession;
using vwrtest::LiveSession41;
using vwrtest::TestFeature;
using vwrtest::TestModule;
using vwrtest::TestOwner;
using zortest::ClientMessage;
using zortest::is;

namespace {

  std::vector<uint32_t> ids(const rfb::IdList& list) { return {list.begin(), list.end()}; }

  // Factories are only looked up, never asked to create anything here.
  struct NoSecType : rfb::CSecTypeFactory {
    std::unique_ptr<rfb::CSecType> create(int, rfb::Connection*) override { return nullptr; }
  } noSecType;
  struct NoCipher : rfb::CCipherFactory {
    rfb::CCipher* create(int, rfb::Connection*) override { return nullptr; }
  } noCipher;
  struct NoAuth : rfb::CAuthFactory {
    rfb::CAuth* create(int, rfb::Connection*) override { return nullptr; }
  } noAuth;

  // Types 3, 9 and 10 are left out on purpose: registering them changes the whole offer, as
  // OnlyRegisteredFactoriesAreOffered shows.
  const std::vector<int> allSecTypes = {1, 2, 5, 6, 7, 8, 11, 12, 13, 14, 30,
                                        129, 130, 131, 132, 133, 134};
  // 0x0402 is registered too, but it is in none of the expected lists below.
  const std::vector<int> allSuites = {0x0101, 0x0202, 0x0303, 0x0204, 0x0402, 0x0602, 0x0703};

  // A session with no connection, whose factories are the shared objects above. They have static
  // lifetime and so outlive each session that points to them.
  struct SecurityPreferences : public ::testing::Test {
    SecurityPreferences() : owner(&journal), session(&owner, nullptr, nullptr) {
      for (int id : allSecTypes) session.secTypeFactories.registerFactory(id, &noSecType);
      for (int id : allSuites) session.cipherFactories.registerFactory(id, &noCipher);
    }
    // The priority is the same at each call, so a later mode replaces the earlier one within a
    // test.
    void encryption(const char* mode) { session.options.encryption.setParam(mode, 50); }
    // Returns the offer for a socket with these flags. If order is given, it receives whether the
    // client's order of preference counts rather than the server's.
    std::vector<uint32_t> types(const io::Io::Flags& flags, bool* order = nullptr) {
      rfb::IdList list;
      bool clientOrder = false;
      session.secTypes(flags, list, clientOrder);
      if (order) *order = clientOrder;
      return ids(list);
    }
    std::vector<uint32_t> suites(const io::Io::Flags& flags) {
      rfb::IdList list;
      bool clientOrder = false;
      session.cipherSuites(flags, list, clientOrder);
      return ids(list);
    }
    Journal journal;
    TestOwner owner;
    vwr::CSession session;
  };

}

TEST(SecTypeNames, UnknownTypesAreNamedByNumber) {
  EXPECT_STREQ("[unknown secType 16]", rfb::secTypeName(16));
}

// "Server" and "PreferOn" offer the same 17 types in the same order and differ only in whose order
// counts. "PreferOff" offers the same 17 but moves 12, 132 and 8 to the front. The two "Always"
// modes drop types instead of moving them.
TEST_F(SecurityPreferences, SecurityTypesPerEncryptionMode) {
  struct Case {
    const char* mode;
    std::vector<uint32_t> want;
    bool clientOrder;
  } cases[] = {
    {"Server", {14, 134, 11, 131, 7, 12, 132, 8, 13, 133, 5, 129, 6, 130, 2, 1, 30}, false},
    {"PreferOn", {14, 134, 11, 131, 7, 12, 132, 8, 13, 133, 5, 129, 6, 130, 2, 1, 30}, true},
    {"AlwaysMaximum", {134, 131, 133, 129}, true},
    {"AlwaysOn", {14, 134, 11, 131, 7, 13, 133, 5, 129}, true},
    {"PreferOff", {12, 132, 8, 14, 134, 11, 131, 7, 6, 130, 13, 133, 5, 129, 2, 1, 30}, true},
  };
  for (const Case& c : cases) {
    encryption(c.mode);
    // Starts as the opposite of the expected value, so a flag that was not written would fail.
    bool order = !c.clientOrder;
    EXPECT_EQ(c.want, types({}, &order)) << c.mode;
    EXPECT_EQ(c.clientOrder, order) << c.mode;
  }
}

TEST_F(SecurityPreferences, SocketFlagsNarrowTheOffer) {
  encryption("PreferOff");
  bool order = false;
  // The socket's demand overrides the mode: under "PreferOff" the offer becomes the list that
  // "AlwaysOn" gives.
  EXPECT_EQ((std::vector<uint32_t>{14, 134, 11, 131, 7, 13, 133, 5, 129}),
            types({"requiresEncryption"}, &order));
  EXPECT_TRUE(order);
  EXPECT_EQ((std::vector<uint32_t>{0x0202, 0x0303}), suites({"requiresEncryption"}));
  // None of the registered types meets this flag, so the list is empty rather than falling back to
  // others.
  EXPECT_TRUE(types({"requiresPsk"}).empty());

  encryption("Server");
  EXPECT_EQ((std::vector<uint32_t>{0x0602, 0x0703}), suites({"requiresPsk"}));
  EXPECT_EQ((std::vector<uint32_t>{0x0202, 0x0303, 0x0204}), suites({}));
  // 0x0101 is offered only on a socket with this flag. "Server" puts it third, "PreferOff" puts it
  // first, and "AlwaysMaximum" leaves it out along with all but 0x0303.
  EXPECT_EQ((std::vector<uint32_t>{0x0202, 0x0303, 0x0101, 0x0204}), suites({"secureTransport"}));
  encryption("PreferOff");
  EXPECT_EQ((std::vector<uint32_t>{0x0101, 0x0204, 0x0202, 0x0303}), suites({"secureTransport"}));
  encryption("AlwaysMaximum");
  EXPECT_EQ((std::vector<uint32_t>{0x0303}), suites({"secureTransport"}));
}

TEST_F(SecurityPreferences, OnlyRegisteredFactoriesAreOffered) {
  // Once 9 and 10 are registered they are the whole offer, although the 17 types of the fixture
  // are still there.
  session.secTypeFactories.registerFactory(9, &noSecType);
  session.secTypeFactories.registerFactory(10, &noSecType);
  EXPECT_EQ((std::vector<uint32_t>{9, 10}), types({}));
  encryption("PreferOff");
  // The mode still orders the pair.
  EXPECT_EQ((std::vector<uint32_t>{10, 9}), types({}));
  // A null factory unregisters the type. With 9 gone and 3 added, 3 is offered alone even though
  // 10 is still registered.
  session.secTypeFactories.registerFactory(9, nullptr);
  session.secTypeFactories.registerFactory(3, &noSecType);
  EXPECT_EQ((std::vector<uint32_t>{3}), types({}));

  session.cipherFactories.registerFactory(0x0602, nullptr);
  encryption("Server");
  EXPECT_EQ((std::vector<uint32_t>{0x0703}), suites({"requiresPsk"}));

  std::vector<uint32_t> methods;
  session.getAuthMethods(nullptr, methods);
  EXPECT_TRUE(methods.empty());
  session.authFactories.registerFactory(1, &noAuth);
  session.authFactories.registerFactory(2, &noAuth);
  session.authFactories.registerFactory(4, &noAuth);
  session.getAuthMethods(nullptr, methods);
  // The order is the session's, not that of registration, and method 2 is registered but not
  // listed.
  EXPECT_EQ((std::vector<uint32_t>{4, 1}), methods);
}

namespace {

  // A connector that reports from the loop as a real one does.
  class FailingConnector : public io::IoConnectorBase {
  public:
    const char* connectionType(bool) override { return "test"; }

  protected:
    void start() override { reportFailed(plat::Exception("no route to test host")); }
    void stop() override {}
  };

  // A session with one module from each of two features. The tests shape what happens by setting
  // the modules' connector, translation and answer to closing before they start the session.
  struct SessionStart : public ::testing::Test {
    SessionStart()
      : first(new TestFeature("First", &mgr, &journal)),
        second(new TestFeature("Second", &mgr, &journal)), owner(&journal),
        session(&owner, nullptr, nullptr) {
      mgr.enableAll(true);
      mgr.addSession(&session, true);
    }
    ~SessionStart() override { mgr.addSession(&session, false); }
    // Index 0 is the module of first and 1 that of second, as the features were created in that
    // order.
    TestModule* module(int i) { return static_cast<TestModule*>(session.modules[i]); }

    // Declared first and so destroyed last, after the session whose timers it runs.
    io::FdSelectManager dispatcher;
    Journal journal;
    vwr::CFeatureMgr mgr;
    TestFeature* first;
    TestFeature* second;
    TestOwner owner;
    vwr::CSession session;
  };

  // A server window that keeps only its shown state and notes each change in the journal.
  struct ShownDlg : vwr::NewConnDlg {
    explicit ShownDlg(Journal* j) : journal(j) {}
    bool isShown() override { return shown; }
    void setShown(bool s) override {
      shown = s;
      journal->add(s ? "dialog shown" : "dialog hidden");
    }
    void setConnecting(bool c) override { journal->add(c ? "connecting" : "not connecting"); }
    Journal* journal;
    bool shown = false;
  };

  // Answers the close alert at once, inside the call, as a user who confirms immediately. The
  // reason is read before alertDone(), since the session may drop its connection after that. The
  // session pointer must be set before anything can fail.
  struct RecordingAlert : vwr::CloseAlert {
    void alert(Callback* cb) override {
      reasons.push_back(session->conn->closeReason().message);
      cb->alertDone();
    }
    vwr::CSession* session = nullptr;
    std::vector<std::string> reasons;
  };

}

TEST_F(SessionStart, WithoutAServerNameTheWindowIsShownAndNothingConnects) {
  ShownDlg dlg(&journal);
  session.newConnDlg = &dlg;
  journal.lines.clear();
  session.start(nullptr, true);
  EXPECT_EQ((std::vector<std::string>{"First connectionCreated", "Second connectionCreated",
                                      "First serverListShown", "Second serverListShown",
                                      "dialog shown"}),
            journal.lines);
  // Input runs through the modules' filters, and the connection is the last link after the tail.
  EXPECT_EQ(session.conn.get(), session.filterTail->next);
  EXPECT_NE(nullptr, session.getAutoSelector());
  // The window lives on this test's stack while the session belongs to the fixture, so the default
  // must be back before the test returns.
  session.newConnDlg = &session.defaultNewConnDlg;
}

TEST_F(SessionStart, FirstModuleWithAConnectorWinsAndItsFailureClosesTheConnection) {
  // Both modules could connect; only the first may be asked, as a second connector would have no
  // use.
  module(0)->makeConnector = [] { return new FailingConnector(); };
  module(1)->makeConnector = [] { return new FailingConnector(); };
  RecordingAlert alert;
  alert.session = &session;
  session.closeAlert = &alert;
  session.options.host = plat::String("example:1");
  session.options.setPassword("pw");
  zortest::LogCapture log("CSession", true);
  journal.lines.clear();
  session.start(nullptr, false);
  EXPECT_TRUE(journal.has("First createConnector"));
  EXPECT_FALSE(journal.has("Second createConnector"));
  EXPECT_EQ(1, log.count("30 Connecting to example:1 (test)"));

  // The failure comes from the loop, so the alert, the deletion and the request to close all
  // happen in here and not in start().
  ASSERT_TRUE(vwrtest::pumpUntil(dispatcher, [&] { return journal.has("closeRequested"); }));
  EXPECT_EQ(1, log.count("0 connection error: no route to test host"));
  EXPECT_EQ((std::vector<std::string>{"no route to test host"}), alert.reasons);
  EXPECT_TRUE(journal.has("First connectionGone"));
  // Never connected: a restart asks for the details again.
  EXPECT_EQ(nullptr, session.options.host.get());
  EXPECT_EQ(0, session.options.password.length());
  EXPECT_EQ(nullptr, session.connector.get());
  session.closeAlert = &session.defaultCloseAlert;
}

TEST_F(SessionStart, NoConnectorIsAnUnknownConnectionString) {
  RecordingAlert alert;
  alert.session = &session;
  session.closeAlert = &alert;
  module(1)->translation = "";
  zortest::LogCapture log("CSession", true);
  session.start(nullptr, false);
  EXPECT_TRUE(journal.lines.empty() || !journal.has("First createConnector"));
  session.connect();
  // The alert has already been given when connect() returns, while the request to the owner to
  // close needs the loop.
  ASSERT_EQ(1u, alert.reasons.size());
  EXPECT_EQ("Unknown connection string", alert.reasons[0]);
  EXPECT_TRUE(vwrtest::pumpUntil(dispatcher, [&] { return journal.has("closeRequested"); }));
  session.closeAlert = &session.defaultCloseAlert;
}

TEST_F(SessionStart, ModulesTranslateErrorsInOrder) {
  module(0)->translation = "first says";
  module(1)->translation = "second says";
  // The first module that translates wins, so the second one's text is not seen.
  rfb::ConnClose out = session.makeConnClose(plat::Exception("raw", "Raw"));
  EXPECT_STREQ("first says", out.message);
  module(0)->translation = "";
  module(1)->translation = "";
  out = session.makeConnClose(plat::Exception("raw", "Raw"));
  // Now the exception's own message and type name come through, with reason 3.
  EXPECT_STREQ("raw", out.message);
  EXPECT_STREQ("Raw", out.typeName());
  EXPECT_EQ(3, out.reason);
  // A ConnClose passed in already carries a reason and a text for the user, and both are kept.
  out = session.makeConnClose(rfb::ConnClose("peer", "PeerClosed", 16, "for the user"));
  EXPECT_EQ(16, out.reason);
  EXPECT_STREQ("for the user", out.text.get());
}

TEST_F(SessionStart, ClosingWithoutAConnectionEndsThroughTheTimer) {
  journal.lines.clear();
  session.close(true);
  // The owner hears of the end only from the loop, never inside its own call to close(). It may
  // therefore delete the session on hearing it without pulling it from under that call.
  EXPECT_FALSE(journal.has("sessionEnded"));
  ASSERT_TRUE(vwrtest::pumpUntil(dispatcher, [&] { return journal.has("sessionEnded"); }));
  EXPECT_EQ((std::vector<std::string>{"Second mayClose", "First mayClose", "sessionClosing",
                                      "sessionEnded"}),
            journal.lines);
}

namespace {

  // A socket a server opened to the viewer, with nothing to read yet.
  class IncomingIo : public io::Io {
  public:
    IncomingIo() : in("", 0) {
      inStream = &in;
      outStream = &out;
      flags.insert("incoming");
    }
    // Kept so that a test can see who listens to the socket.
    void setHandler(io::IoHandler* h, bool) override { handler = h; }
    // Only noted: the test uses it to see that the connection shuts its socket down when it is
    // destroyed.
    void shutdown(bool, bool) override { shutDown = true; }
    const char* displayName() override { return "caller:5500"; }
    const char* peerEndpoint() override { return "caller:5500"; }
    const char* peerAddress() override { return "caller"; }
    const char* myEndpoint() override { return "me:5500"; }
    void setTimeout(int) override {}
    rdr::MemInStream in;
    rdr::MemOutStream out;
    io::IoHandler* handler = nullptr;
    bool shutDown = false;
  };

  class ExternalConnector : public io::IoConnectorBase {
  protected:
    // connectionType() is left to the base class, which is where "<unknown method>" in the log
    // comes from.
    void stop() override {}
  };

}

TEST_F(SessionStart, AnIncomingSocketSkipsServerNameAndWindow) {
  ShownDlg dlg(&journal);
  session.newConnDlg = &dlg;
  session.options.host = plat::String("stale");
  IncomingIo io;
  zortest::LogCapture log("CSession", true);
  journal.lines.clear();
  session.start(&io, true);
  EXPECT_TRUE(session.incoming);
  EXPECT_FALSE(session.reconnectAllowed);
  // The name left over from before does not belong to the caller, so it is dropped, and no
  // reconnection is allowed.
  EXPECT_EQ(nullptr, session.options.host.get());
  EXPECT_FALSE(journal.has("dialog shown"));
  EXPECT_FALSE(journal.has("First serverListShown"));
  EXPECT_TRUE(journal.has("Second connectionStarting"));
  EXPECT_EQ(session.conn.get(), io.handler);
  EXPECT_EQ(1, log.count("30 Beginning incoming RFB connection from caller:5500"));
  // The connection uses io, which is on this stack, so it has to go first.
  session.conn.reset();
  EXPECT_TRUE(io.shutDown);
  session.newConnDlg = &session.defaultNewConnDlg;
}

TEST_F(SessionStart, AConnectorWithoutServerNameIsExternal) {
  module(1)->makeConnector = [] { return new ExternalConnector(); };
  zortest::LogCapture log("CSession", true);
  session.start(nullptr, false);
  session.connect();
  // No host is set, so the log shows a placeholder in place of the server's name.
  EXPECT_EQ(1, log.count("30 Connecting to <external connector> (<unknown method>)"));
  EXPECT_NE(nullptr, session.connector.get());
}

TEST_F(LiveSession41, ClosingAConnectedSessionTellsTheServerAndEndsAfterTwoTimers) {
  // Replaces the fixture's recording alert by the session's own, which acknowledges without asking
  // anyone.
  session.closeAlert = &session.defaultCloseAlert;
  // Makes the owner answer closeRequested by closing the session, which starts the second round of
  // mayClose in the journal below.
  owner.closeWhenAsked = true;
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  journal.lines.clear();
  session.close(true);
  auto close = server.waitFor(is(ClientMessage::Kind::Close));
  ASSERT_TRUE(close);
  EXPECT_EQ("Zor Viewer closed", close->text);
  EXPECT_EQ("ViewerClosed", close->typeName);
  EXPECT_EQ(0, close->closeFlags[0]);
  EXPECT_EQ(0, close->closeFlags[1]);

  ASSERT_TRUE(pumpUntil([&] { return journal.has("connectionDeleted"); }));
  ASSERT_EQ(1u, tcpModule()->closes.size());
  const rfb::ConnClose& reason = tcpModule()->closes[0];
  EXPECT_EQ(4, reason.reason);
  EXPECT_STREQ("Zor Viewer closed", reason.message);
  EXPECT_STREQ("Zor Viewer closed", reason.text.get());
  EXPECT_STREQ("ViewerClosed", reason.typeName());
  EXPECT_EQ(nullptr, session.conn.get());

  // The do-nothing alert has acknowledged; each step after it is a
  // zero-delay timer of its own.
  EXPECT_FALSE(journal.has("closeRequested"));
  EXPECT_TRUE(session.closeRequestTimer.isRunning());
  // This turn runs only the first timer. The owner's close() inside it starts the second, which
  // has to wait for the next turn.
  dispatcher.wait(0);
  EXPECT_TRUE(journal.has("closeRequested"));
  EXPECT_FALSE(journal.has("sessionEnded"));
  EXPECT_TRUE(session.sessionEndedTimer.isRunning());
  dispatcher.wait(0);
  // The modules are asked twice: first for the close() of this test, while connected, then for the
  // owner's, when only the session is left to end.
  EXPECT_EQ((std::vector<std::string>{"TcpConnect mayClose", "sessionClosing",
                                      "TcpConnect connectionGone", "connectionClosing",
                                      "connectionDeleted", "closeRequested", "TcpConnect mayClose",
                                      "sessionClosing", "sessionEnded"}),
            journal.lines);
}

TEST_F(LiveSession, ServerNameAndPasswordOutliveOnlyAnInitialisedConnection) {
  zortest::ServerConfig refusing = config("RFB 003.008\n");
  // With no security type to offer, the handshake ends before initialisation.
  refusing.securityTypes.clear();
  zortest::ScriptedServer refuser(refusing);
  struct Case {
    const char* name;
    int port;
    bool initialised;
  } cases[] = {
    {"refused during the handshake", refuser.port(), false},
    {"ended after initialisation", server.port(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied so that the lambda holds the number itself and does not refer to the loop's variable.
    int port = c.port;
    tcpModule()->makeConnector = [port] { return new io::TcpConnector("127.0.0.1", port); };
    // Set anew in each round, because a connection that never got initialised clears them.
    session.options.host = plat::String("127.0.0.1");
    session.options.setPassword("pw");
    journal.lines.clear();
    session.start(nullptr, false);
    if (c.initialised) {
      ASSERT_TRUE(connected());
      // Only this case needs a push; the refusing server ends the connection by itself.
      server.closeConnection();
    }
    ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
    EXPECT_EQ(c.initialised, session.connectedOnce);
    EXPECT_EQ(c.initialised, session.options.host.get() != nullptr);
    EXPECT_EQ(c.initialised, session.options.password.length() != 0);
  }
}

// A size change and a format change in one batch both take effect,
// whichever came first: a size still pending when the format changes (the
// update that brought it ended with it) is applied in the new format, so
// the buffer matches the connection at every check; with a cursor drawn
// meanwhile too.
TEST_F(LiveSession, ASizeAndAFormatInOneBatchBothTakeEffect) {
  start();
  vwr::CConn* conn = session.conn.get();
  // Each case needs a size in before or after, and one with a cursor needs it in before, because
  // the code below takes the last element of these lists.
  struct Case {
    const char* name;
    std::vector<rfb::Point> before;  // sizes read before the format changes
    std::vector<rfb::Point> after;
    bool cursor;
  } cases[] = {
    {"size, then format", {{300, 200}}, {}, false},
    {"two sizes, then format", {{700, 500}, {320, 240}}, {}, false},
    {"format, then size", {}, {{410, 300}}, false},
    {"size, cursor, then format", {{260, 180}}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the format that is not in use, so each round really changes it.
    const rfb::PixelFormat& pf =
      conn->pixelFormat().equal(rfb::PixelFormat::rgb565()) ? rfb::PixelFormat::rgb888() : rfb::PixelFormat::rgb565();
    for (const rfb::Point& size : c.before) conn->setDesktopSize(size);
    if (c.cursor) {
      // Two pixels from the bottom right corner, (258, 178) for 260x180, so that a cursor drawn
      // there has to be kept within the buffer's edge.
      session.pointerEvent(rfb::Point(c.before.back().x - 2, c.before.back().y - 2), 0, false);
      session.setCursor(conn, std::shared_ptr<rfb::Cursor>(rfb::dotCursor().clone()));
    }
    ASSERT_NO_THROW(conn->setPixelFormat(pf));
    for (const rfb::Point& size : c.after) conn->setDesktopSize(size);
    // The batch ends.
    ASSERT_NO_THROW(session.applyDesktopSize());
    // The last size wins: 700x500 followed by 320x240 leaves 320x240.
    const rfb::Point& size = c.after.empty() ? c.before.back() : c.after.back();
    EXPECT_EQ(size, session.desktopSize);
    EXPECT_EQ(rfb::Rect(0, 0, size.x, size.y), session.renderBuffer->getRect());
    EXPECT_TRUE(session.renderBuffer->getPf().equal(pf));
    EXPECT_NO_THROW(session.checkRenderBuffer());
    if (!c.cursor) continue;
    EXPECT_TRUE(session.cursorOverlay.isDrawn());
    EXPECT_TRUE(session.renderBuffer->getRect().encloses(session.cursorOverlay.getDrawnRect()));
  }
}

TEST_F(SessionStart, ACloseFromOutsideAsksTheHoldingModuleAgain) {
  // Never set back to true: the last close() below gets through because this module is not asked,
  // not because it agrees.
  module(0)->allowClose = false;
  const std::vector<std::string> held = {"Second mayClose", "First mayClose"};
  journal.lines.clear();
  session.close(true);
  EXPECT_EQ(held, journal.lines);
  journal.lines.clear();
  // Passing true starts a fresh round from the newest module, so a second request from outside
  // cannot slip past the one that is holding.
  session.close(true);
  EXPECT_EQ(held, journal.lines);
  // Its own call, once it is ready, passes it by.
  journal.lines.clear();
  session.close(false);
  EXPECT_EQ((std::vector<std::string>{"Second mayClose", "sessionClosing"}), journal.lines);
  EXPECT_TRUE(vwrtest::pumpUntil(dispatcher, [&] { return journal.has("sessionEnded"); }));
}

TEST_F(SessionStart, AReconnectorThatTakesOverKeepsTheSessionOpen) {
  struct Taking : vwr::Reconnector {
    // Returning true tells the session that the reconnector deals with the loss, so neither the
    // alert nor the request to close may follow.
    bool connectionLost() override {
      calls++;
      return true;
    }
    int calls = 0;
  } reconnector;
  module(0)->useReconnector(&reconnector);
  module(0)->makeConnector = [] { return new FailingConnector(); };
  RecordingAlert alert;
  alert.session = &session;
  session.closeAlert = &alert;
  session.options.host = plat::String("example:1");
  session.options.setPassword("pw");
  // A shape that differs from the dot, so that its replacement can be seen at the end.
  session.cursor.reset(rfb::emptyCursor().clone());
  session.start(nullptr, false);
  ASSERT_TRUE(vwrtest::pumpUntil(dispatcher, [&] { return journal.has("connectionDeleted"); }));
  // One more turn, in which a close request would fire if one had been started.
  dispatcher.wait(0);
  EXPECT_EQ(1, reconnector.calls);
  EXPECT_TRUE(alert.reasons.empty());
  EXPECT_FALSE(session.closeRequestTimer.isRunning());
  EXPECT_FALSE(journal.has("closeRequested"));
  // Never connected, yet a reconnection needs the details.
  EXPECT_STREQ("example:1", session.options.host.get());
  EXPECT_NE(0, session.options.password.length());
  // The old shape is dropped; without a window the dot stands in.
  ASSERT_TRUE(session.cursor);
  EXPECT_TRUE(session.cursor->equals(&rfb::dotCursor()));
  // Both helpers are locals of this test and must be out of the session before the fixture tears
  // it down.
  session.closeAlert = &session.defaultCloseAlert;
  session.reconnector = &session.defaultReconnector;
}

TEST_F(SessionStart, WithoutLocalCursorTheKeptShapeGivesWayToTheDot) {
  for (bool local : {true, false}) {
    session.options.useLocalCursor.setValue(local, plat::PreferencePriority);
    session.cursor.reset(rfb::emptyCursor().clone());
    // With a local cursor the empty shape stays; without one, applying the options replaces it by
    // the dot.
    session.applyOptions();
    ASSERT_TRUE(session.cursor);
    EXPECT_EQ(!local, session.cursor->equals(&rfb::dotCursor())) << local;
  }
}

TEST(SessionTeardown, TheConnectionGoesFirstThenModulesNewestFirst) {
  io::FdSelectManager dispatcher;
  Journal journal;
  TestOwner owner(&journal);
  struct Watching : TestModule {
    using TestModule::TestModule;
    // Runs before the destructor of TestModule, so "alone" comes ahead of "deleted" for each
    // module. It reads session->conn, which must already be null while the rest of the session is
    // still usable.
    ~Watching() override { journal->add(name + (session->conn ? " sees a connection" : " alone")); }
  };
  // On the heap, so that the test decides when the session goes while the dispatcher and journal
  // live on.
  auto* session = new vwr::CSession(&owner, nullptr, nullptr);
  for (const char* name : {"Older", "Newer"}) session->addModule(new Watching(session, name, &journal), true);
  session->start(nullptr, false);
  ASSERT_TRUE(session->conn);
  // Acknowledging a close sets the session's zero-delay timers going, so the delete below has
  // pending work to cancel.
  session->alertDone();
  journal.lines.clear();
  delete session;
  EXPECT_EQ((std::vector<std::string>{"Newer alone", "Newer deleted", "Older alone", "Older deleted"}),
            journal.lines);
  // Its timers went with it.
  dispatcher.wait(0);
  // Still the four lines of the teardown: a timer left behind would have called into the deleted
  // session in the turn above.
  EXPECT_EQ(4u, journal.lines.size());
}
