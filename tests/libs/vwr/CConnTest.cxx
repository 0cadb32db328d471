#include "libs/vwr/CConn.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/TcpConnector.h"
#include "libs/rfbsec/CSecTypeNone.h"
#include "libs/vwr/CSession.h"

#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using vwrtest::Journal;
using vwrtest::TestFeature;
using vwrtest::TestModule;
using vwrtest::TestOwner;
using zortest::ClientMessage;
using zortest::is;

namespace {

  struct ReasonAlert : vwr::CloseAlert {
    void alert(Callback* cb) override {
      const rfb::ConnClose& r = session->conn->closeReason();
      reasons.push_back(r.reason);
      messages.push_back(r.message);
      cb->alertDone();
    }
    vwr::CSession* session = nullptr;
    std::vector<int> reasons;
    std::vector<std::string> messages;
  };

  // One session with a TCP connector module and the None security type,
  // against a scripted server.
  struct LiveSession : public ::testing::Test {
    explicit LiveSession(const char* version = "RFB 003.008\n")
      : server(config(version)), owner(&journal), session(&owner, nullptr, nullptr),
        none(&session.secTypeFactories, nullptr) {
      TestFeature* tcp = new TestFeature("TcpConnect", &mgr, &journal);
      int port = server.port();
      tcp->setUp = [port](TestModule* m) {
        m->makeConnector = [port] { return new io::TcpConnector("127.0.0.1", port); };
      };
      mgr.enableAll(true);
      mgr.addSession(&session, true);
      alert.session = &session;
      session.closeAlert = &alert;
      session.options.host = plat::String("127.0.0.1");
    }
    ~LiveSession() override {
      session.closeAlert = &session.defaultCloseAlert;
      mgr.addSession(&session, false);
    }
    static zortest::ServerConfig config(const char* version) {
      zortest::ServerConfig c;
      c.version = version;
      c.answer = zortest::UpdateAnswer::Never;
      return c;
    }
    bool pumpUntil(const std::function<bool()>& done) { return vwrtest::pumpUntil(dispatcher, done); }
    bool connected() {
      return pumpUntil([&] { return server.count(is(ClientMessage::Kind::FramebufferUpdateRequest)) > 0; });
    }

    io::FdSelectManager dispatcher;
    zortest::ScriptedServer server;
    Journal journal;
    vwr::CFeatureMgr mgr;
    TestOwner owner;
    vwr::CSession session;
    rfbsec::CSecTypeNoneFactory none;
    ReasonAlert alert;
  };

  struct LiveSession41 : public LiveSession {
    LiveSession41() : LiveSession("RFB 004.001\n") {}
  };

}

TEST_F(LiveSession, ReachesServerInitAndRequestsTheFirstUpdate) {
  zortest::LogCapture log("CSession", true);
  session.start(nullptr, false);
  // Nothing reaches the server before initialisation.
  session.keyEvent(0x61, true);
  ASSERT_TRUE(connected());
  EXPECT_EQ(1, log.count("30 Connecting to 127.0.0.1 ("));
  EXPECT_EQ(1, log.count("30 Beginning RFB connection to "));
  EXPECT_EQ(1, log.count("30 Encryption set to 'Server'"));
  EXPECT_EQ(1, log.count("30 requesting initial update"));
  EXPECT_TRUE(journal.has("sessionConnected"));
  EXPECT_TRUE(journal.has("TcpConnect connectionStarting"));
  EXPECT_TRUE(journal.has("TcpConnect initDone"));
  EXPECT_TRUE(session.isConnected());

  std::vector<ClientMessage> all = server.messages();
  std::vector<ClientMessage::Kind> kinds;
  for (const ClientMessage& m : all)
    if (m.type >= 0) kinds.push_back(m.kind);
  // The selector's order of the first two; the request comes last.
  ASSERT_EQ(3u, kinds.size());
  EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), ClientMessage::Kind::SetPixelFormat));
  EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), ClientMessage::Kind::SetEncodings));
  EXPECT_EQ(ClientMessage::Kind::FramebufferUpdateRequest, kinds[2]);
  auto request = server.waitFor(is(ClientMessage::Kind::FramebufferUpdateRequest));
  EXPECT_FALSE(request->incremental);
  EXPECT_EQ(640, request->w);
  EXPECT_EQ(0, server.count(is(ClientMessage::Kind::KeyEvent)));

  session.keyEvent(0x62, true);
  auto key = server.waitFor(is(ClientMessage::Kind::KeyEvent));
  ASSERT_TRUE(key);
  EXPECT_EQ(0x62u, key->key);
}

TEST_F(LiveSession, EndOfStreamAfterInitIsAnOrderlyEndOn38) {
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{0}), alert.reasons);
  EXPECT_EQ("The connection closed unexpectedly.", alert.messages[0]);
  EXPECT_EQ(nullptr, session.conn.get());
  // Connected once: the details stay for a restart.
  EXPECT_STREQ("127.0.0.1", session.options.host.get());
}

TEST_F(LiveSession41, EndOfStreamIsAnErrorOnFramedVersions) {
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{3}), alert.reasons);
  EXPECT_EQ("The connection closed unexpectedly.", alert.messages[0]);
}

TEST_F(LiveSession, ClosingAConnectedSessionTellsTheServer) {
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  session.close(true);
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{4}), alert.reasons);
  EXPECT_EQ("Zor Viewer closed", alert.messages[0]);
}

TEST_F(LiveSession, ClipboardTextIsLoggedByLengthOnly) {
  session.options.clientCutText.setValue(true, 50);
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  zortest::LogCapture log("CConn");
  const char secret[] = "hunter2 is my password";
  session.clientCutText(static_cast<int>(sizeof(secret) - 1), secret);
  ASSERT_TRUE(server.waitFor(is(ClientMessage::Kind::ClientCutText)));
  for (const std::string& line : log.lines()) EXPECT_EQ(std::string::npos, line.find("hunter"));
  EXPECT_EQ(1, log.count("22 bytes"));
}
