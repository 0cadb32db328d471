#include "libs/vwr/CConn.h"

#include "libs/vwr/CSession.h"

#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/CaughtUp.h"
#include "tests/support/Encodings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/Wait.h"
#include "tests/support/WireWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <string>

using vwrtest::LiveSession;
using vwrtest::LiveSession41;
using zortest::ClientMessage;
using zortest::is;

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

// Only a 3.x end between two messages is the server's orderly end; a cut
// inside one is a lost connection, told and eligible for a reconnect.
struct EndOfStreamCase {
  const char* where;
  zortest::Bytes sent;
  int reason;
};

void PrintTo(const EndOfStreamCase& c, std::ostream* os) { *os << c.where; }

class EndOfStreamOn38 : public LiveSession, public ::testing::WithParamInterface<EndOfStreamCase> {};

TEST_P(EndOfStreamOn38, IsAnOrderlyEndOnlyBetweenMessages) {
  start();
  server.sendRaw(GetParam().sent);
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{GetParam().reason}), alert.reasons);
  ASSERT_EQ(1u, alert.messages.size());
  EXPECT_EQ("The connection closed unexpectedly.", alert.messages[0]);
}

namespace {
  zortest::WireWriter updateOf(unsigned rects) { return zortest::WireWriter().u8(0).u8(0).u16(rects); }
}

INSTANTIATE_TEST_SUITE_P(
  Cuts, EndOfStreamOn38,
  ::testing::Values(
    EndOfStreamCase{"after a whole bell", {2}, 0},
    EndOfStreamCase{"after a type byte", {0}, 3},
    EndOfStreamCase{"inside an update's header", {0, 0, 0}, 3},
    // Raw: 64x64 pixels of any format are far more than 100 bytes.
    EndOfStreamCase{"inside a rectangle",
                    updateOf(1).u16(0).u16(0).u16(64).u16(64).s32(0).zeros(100).take(), 3},
    // A whole CopyRect, then nothing of the second rectangle.
    EndOfStreamCase{"between the rectangles of an update",
                    updateOf(2).u16(1).u16(1).u16(1).u16(1).s32(1).u16(0).u16(0).take(), 3},
    EndOfStreamCase{"inside a clipboard text",
                    zortest::WireWriter().u8(3).zeros(3).u32(10).bytes("abcd", 4).take(), 3}));

// The server hangs up while the viewer writes: the first write after the
// hang-up draws a reset, the next finds the server gone. That is no verdict
// of its own: what the server sent before going is still read, and where it
// ends tells, as when the viewer was reading.
class HangUpWhileWritingOn38 : public LiveSession, public ::testing::WithParamInterface<EndOfStreamCase> {};

namespace {
  // Keys typed into a session whose server has gone, before its end is read.
  void typeAfterTheHangUp(zortest::ScriptedServer& server, vwr::CSession& session) {
    ASSERT_TRUE(server.waitFor(is(ClientMessage::Kind::Disconnected)));
    for (uint32_t key = 0x61; key < 0x65; key++) {
      session.keyEvent(key, true);
      session.keyEvent(key, false);
    }
  }
}

TEST_P(HangUpWhileWritingOn38, IsJudgedByWhatTheServerSentLast) {
  start();
  if (!GetParam().sent.empty()) server.sendRaw(GetParam().sent);
  server.closeConnection();
  typeAfterTheHangUp(server, session);
  ASSERT_FALSE(journal.has("closeRequested"));
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{GetParam().reason}), alert.reasons);
  ASSERT_EQ(1u, alert.messages.size());
  EXPECT_EQ("The connection closed unexpectedly.", alert.messages[0]);
}

INSTANTIATE_TEST_SUITE_P(
  Cuts, HangUpWhileWritingOn38,
  ::testing::Values(EndOfStreamCase{"after the first update", {}, 0},
                    EndOfStreamCase{"after a whole bell, still unread", {2}, 0},
                    EndOfStreamCase{"after a type byte", {0}, 3},
                    EndOfStreamCase{"inside a clipboard text",
                                    zortest::WireWriter().u8(3).zeros(3).u32(10).bytes("abcd", 4).take(),
                                    3}));

// A server that resets the connection right after a whole update, with no
// end of stream before the reset: the viewer's next write meets the reset
// and drops its bytes, and the end of the stream it then reads is that
// reset, not the orderly end of a 3.x session: the connection is lost.
class ResetAfterAWholeUpdate : public LiveSession, public ::testing::WithParamInterface<const char*> {
public:
  ResetAfterAWholeUpdate() : LiveSession(smallDesktop(GetParam())) {}
  // A picture the socket's buffers hold whole, unread: the server's reset
  // follows as soon as the viewer's side has taken it in.
  static zortest::ServerConfig smallDesktop(const char* version) {
    zortest::ServerConfig c = config(version);
    c.width = 64;
    c.height = 48;
    return c;
  }
};

TEST_P(ResetAfterAWholeUpdate, IsALostConnectionWhateverWasReadLast) {
  start();
  server.sendFullPicture(zortest::encoding::Raw);
  server.resetConnection();
  typeAfterTheHangUp(server, session);
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{3}), alert.reasons);
  ASSERT_EQ(1u, alert.messages.size());
  EXPECT_STREQ(plat::SystemException("read", ECONNRESET).message, alert.messages[0].c_str());
}

INSTANTIATE_TEST_SUITE_P(Versions, ResetAfterAWholeUpdate,
                         ::testing::Values("RFB 003.003\n", "RFB 003.007\n", "RFB 003.008\n"));

TEST_F(LiveSession41, AHangUpWhileWritingIsALostConnectionOnFramedVersions) {
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  server.closeConnection();
  typeAfterTheHangUp(server, session);
  ASSERT_TRUE(pumpUntil([&] { return journal.has("closeRequested"); }));
  EXPECT_EQ((std::vector<int>{3}), alert.reasons);
  EXPECT_EQ("The connection closed unexpectedly.", alert.messages[0]);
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

TEST_F(LiveSession, KeysymsOfCharacterKeysStayOutOfTheLog) {
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  zortest::LogCapture log("CConn", true, 110);
  struct Case {
    uint32_t keysym;
    const char* logged;  // null: a character key
  } cases[] = {
    {0x73, nullptr},         // s
    {0x53, nullptr},         // S
    {0xe9, nullptr},         // eacute
    {0xffb7, nullptr},       // KP_7 types a 7
    {0x10020ac, nullptr},    // the euro sign as a Unicode keysym
    {0xffe1, "0xffe1"},      // Shift_L
    {0xffbe, "0xffbe"},      // F1
    {0xff51, "0xff51"},      // Left
  };
  for (const Case& c : cases) {
    session.keyEvent(c.keysym, true);
    session.keyEvent(c.keysym, false);
  }
  const size_t events = 2 * std::size(cases);
  ASSERT_EQ(events, server.waitForCount(is(ClientMessage::Kind::KeyEvent), events).size());
  std::vector<std::string> want;
  for (const Case& c : cases) {
    for (const char* updown : {"down", "up"})
      want.push_back(c.logged ? std::string("110 sending key ") + c.logged + " " + updown
                              : std::string("110 sending character key ") + updown);
  }
  EXPECT_EQ(want, log.lines());
}

namespace {

  // The session's answer to the test channel's "query session", as counts.
  zortest::ViewerProgress queried(LiveSession& s) { return zortest::ViewerProgress(s.session.conn->answerQuery()); }

  // What the session tells it has taken is what it read and handled of the
  // server's stream, byte for byte on the wire: an update the dispatcher
  // has not let it read yet is not taken; once caught up the two sides
  // agree exactly, in both directions.
  void takenCountsTheWire(LiveSession& s) {
    s.start();
    ASSERT_TRUE(s.caughtUp());
    s.server.sendFullPicture(zortest::encoding::Raw);
    ASSERT_TRUE(zortest::waitUntil([&] { return s.server.unsent() == 0; }));
    zortest::ViewerProgress before = queried(s);
    ASSERT_TRUE(before.up) << before.text;
    EXPECT_LT(before.taken, s.server.progress().sent);
    ASSERT_TRUE(s.caughtUp());
    zortest::ScriptedServer::Progress server;
    zortest::ViewerProgress viewer = queried(s);
    // The request that follows the update is the session's last word.
    EXPECT_TRUE(s.pumpUntil([&] {
      server = s.server.progress();
      viewer = queried(s);
      return server.settled == viewer.sent;
    })) << server.line() << " / " << viewer.text;
    EXPECT_EQ(server.sent, viewer.taken) << server.line() << " / " << viewer.text;
  }

}

TEST_F(LiveSession, WhatItHasTakenIsTheServersStreamOn38) { takenCountsTheWire(*this); }

TEST_F(LiveSession41, WhatItHasTakenIsTheServersStreamOn41) { takenCountsTheWire(*this); }

namespace {

  // Its first answer, to the whole request, ends the session: a rectangle
  // past the desktop's right edge, on its way a while after the request is
  // recorded.
  struct EndingAnswer : LiveSession {
    EndingAnswer() : LiveSession(config()) {}
    static zortest::ServerConfig config() {
      zortest::ServerConfig c = LiveSession::config("RFB 003.008\n");
      c.answer = zortest::UpdateAnswer::NonIncremental;
      c.latencyMs = 300;
      c.answers = {{zortest::UpdateRect::withBody({630, 0, 20, 1}, zortest::encoding::Raw, zortest::Bytes(80))}};
      return c;
    }
  };

}

// The server has seen the request, which is no sign that the session goes
// on: held until the answer in flight is read, it does not.
TEST_F(EndingAnswer, TheHoldFailsWhenTheAnswerInFlightEndsTheSession) {
  session.start(nullptr, false);
  ASSERT_TRUE(connected());
  EXPECT_FALSE(goesOn());
  ASSERT_TRUE(pumpUntil([&] { return !tcpModule()->closes.empty(); }));
  EXPECT_NE(std::string::npos, std::string(tcpModule()->closes[0].message).find("bad rectangle"))
    << tcpModule()->closes[0].message;
}
