/*
 * Checks how the client gets from the version line through security to ClientInit, for protocol
 * versions 3.3 to 4.1. The first tests feed hand-made server bytes to a client without a peer and
 * look at the bytes it writes, its state and the callback events. The loopback tests run the whole
 * handshake against a scripted server and compare the messages that server recorded. A refusal
 * sent by the server ends in the closed state with a reason, whereas a protocol error or a missing
 * common security type is thrown out of the feed or handshake call.
 */
#include "tests/libs/rfb/TestClient.h"

#include "libs/rfb/CProtoPreV5.h"
#include "libs/rfbsec/CSecTypeZorAuth.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace rfbtest;
using rfb::CConnection;

namespace {

  Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

  // A client past the version line whose None type also stands for the
  // other numbers a case offers.
  struct StageClient : TestClient {
    // Factories and type lists are in place before the version line starts the handshake. One
    // factory serves the listed numbers, so a case can choose 5 or 30 without a real
    // implementation of it.
    StageClient(const std::string& version, rfb::IdList types, bool clientOrder = false) {
      for (uint32_t t : types) cb.secTypeFactories.registerFactory(static_cast<int>(t), &cb.noneFactory);
      cb.secTypes = types;
      cb.secTypesInClientOrder = clientOrder;
      feed(bytes(version));
      // Drops the client's answer to the version line, and the events so far, so that tests
      // compare just what follows from the security offer.
      io.takeOutput();
      cb.events.clear();
    }
  };

  struct ChoiceCase {
    const char* version;
    Bytes offer;  // what the server sends before the result
    // For 3.3 this holds the one type the server dictates, since the test compares the security
    // object's id with the first entry.
    rfb::IdList client;
    // With the offer 2, 5, 1 and the client list 1, 5, the server's order gives 5 and the client's
    // order gives 1.
    bool clientOrder;
    int choice;   // -1: no choice byte on the wire
    // False for None before 3.8, where no result follows it; from 3.8 on None is followed by a
    // result as well.
    bool readsResult;
  };

  TEST(CProtoPreV5, ChoiceAndSecurityResultPerVersion) {
    // In 3.3 the server dictates one type as a 32-bit number. Later versions send a count and then
    // one byte per type, so {3, 2, 5, 1} offers 2, 5 and 1.
    const ChoiceCase cases[] = {
      {"RFB 003.003\n", WireWriter().u32(2).take(), {2}, false, -1, true},
      {"RFB 003.003\n", WireWriter().u32(1).take(), {1}, false, -1, false},
      {"RFB 003.007\n", {1, 1}, {1}, false, 1, false},
      {"RFB 003.008\n", {1, 1}, {1}, false, 1, true},
      {"RFB 004.001\n", {1, 1}, {1}, false, 1, true},
      // Apple Remote Desktop goes last among the server's types.
      {"RFB 003.008\n", {2, 30, 2}, {2, 30}, false, 2, true},
      {"RFB 003.008\n", {1, 30}, {2, 30}, false, 30, true},
      {"RFB 003.008\n", {3, 2, 5, 1}, {1, 5}, false, 5, true},
      {"RFB 003.008\n", {3, 2, 5, 1}, {1, 5}, true, 1, true},
    };
    for (const ChoiceCase& c : cases) {
      SCOPED_TRACE(std::string(c.version) + " choice " + std::to_string(c.choice));
      StageClient client(c.version, c.client, c.clientOrder);
      // Byte by byte: the list is chosen once, the choice written once.
      client.feedBytewise(c.offer);
      // Collects the choice and the ClientInit byte as far as they apply: 3.7 with None gives {1,
      // 1}, 3.3 with None gives {1}, and 3.3 with type 2 gives nothing before the result arrives.
      Bytes expected;
      if (c.choice >= 0) expected.push_back(static_cast<uint8_t>(c.choice));
      // Without a result on the wire ClientInit follows at once.
      if (!c.readsResult) expected.push_back(1);
      EXPECT_EQ(expected, client.io.takeOutput());
      ASSERT_NE(nullptr, client.conn.security());
      EXPECT_EQ(c.choice >= 0 ? c.choice : static_cast<int>(c.client[0]),
                client.conn.security()->id());
      if (c.readsResult) {
        // The client has to wait here until the 32-bit result is complete; zero means success.
        EXPECT_EQ(CConnection::stateSecurity, client.conn.state());
        client.feed({0, 0, 0, 0});
      }
      EXPECT_EQ(CConnection::stateServerInit, client.conn.state());
      // Success is reported exactly once, whether a result was read or skipped.
      EXPECT_EQ(std::vector<std::string>{"authSuccess"}, client.cb.events);
    }
  }

  TEST(CProtoPreV5, NoMatchingSecurityTypes) {
    StageClient client("RFB 003.008\n", {1});
    try {
      // Two types are offered, 2 and 30, and the client accepts neither. It must throw before
      // writing a choice byte, hence the empty output below.
      client.feed({2, 2, 30});
      ADD_FAILURE() << "accepted";
    } catch (const rfb::NoMatchingSecTypes& e) {
      EXPECT_STREQ("No matching security types", e.message);
      EXPECT_STREQ("NoMatchingSecTypes", e.typeName());
      EXPECT_EQ(1, e.reason);
    }
    EXPECT_TRUE(client.io.takeOutput().empty());
  }

  TEST(CProtoPreV5, UnregisteredChoiceIsRefusedByTheFactory) {
    TestClient client;
    // Type 2 is acceptable to the client but has no factory here, because a plain TestClient is
    // used instead of StageClient. The match therefore succeeds and creating the security object
    // fails.
    client.cb.secTypes = {2};
    client.feed(bytes("RFB 003.008\n"));
    try {
      client.feed({1, 2});
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Security type 2 not supported", e.message);
    }
  }

  struct RefusalCase {
    const char* version;
    // Holds the offer as well as the refusal: count, type, 32-bit result and, where the version
    // has one, the reason string.
    Bytes afterOffer;
    std::string close;
    const char* type;
  };

  TEST(CProtoPreV5, ServerRefusalsCloseThroughThePeer) {
    // The client's own text, expected when the server gives no reason.
    const char* catalogue =
      "An authentication error occurred.  See the Zor Server error log for details.";
    // Results 1 and 2 both end as AuthFailure. An offer of zero types, one byte or 32 bits wide in
    // 3.3, means the connection itself was refused: a reason string follows directly and the type
    // becomes ConnFailed.
    const RefusalCase cases[] = {
      {"RFB 003.008\n", WireWriter().u8(1).u8(1).u32(1).string32("bad password").take(),
       "bad password", "AuthFailure"},
      {"RFB 003.008\n", WireWriter().u8(1).u8(1).u32(2).string32("too many").take(), "too many",
       "AuthFailure"},
      {"RFB 004.000\n", WireWriter().u8(1).u8(2).u32(1).string32("no").take(), "no",
       "AuthFailure"},
      // 3.7 sends no reason after a failed result.
      {"RFB 003.007\n", WireWriter().u8(1).u8(2).u32(1).take(), catalogue, "AuthFailure"},
      {"RFB 003.008\n", WireWriter().u8(0).string32("go away").take(), "go away", "ConnFailed"},
      {"RFB 003.003\n", WireWriter().u32(0).string32("go away").take(), "go away", "ConnFailed"},
    };
    for (const RefusalCase& c : cases) {
      SCOPED_TRACE(c.close);
      // Accepting both 1 and 2 makes the offered type match, so the failure comes from the
      // server's refusal and not from the choice.
      StageClient client(c.version, {1, 2});
      client.feed(c.afterOffer);
      EXPECT_EQ(CConnection::stateClosed, client.conn.state());
      // Comparing the whole list also proves that no authSuccess came before the close.
      EXPECT_EQ(std::vector<std::string>{"peerClose " + c.close + " [" + c.type + "] 17"},
                client.cb.events);
      EXPECT_EQ(c.close, client.conn.closeReason().message);
    }
  }

  TEST(CProtoPreV5, BadResultsAndReasons) {
    {
      StageClient client("RFB 003.008\n", {1});
      try {
        // One type, None, then result 3, which is none of the known values 0, 1 and 2.
        client.feed(WireWriter().u8(1).u8(1).u32(3).take());
        ADD_FAILURE() << "accepted";
      } catch (const plat::Exception& e) {
        EXPECT_STREQ("RFB protocol error: invalid security result 3 from server", e.message);
      }
    }
    {
      StageClient client("RFB 003.008\n", {1});
      // An overlong reason is a protocol error, not a refusal: feed throws, and the connection
      // isn't moved to the closed state on the way out.
      EXPECT_THROW(client.feed(WireWriter().u8(0).string32(std::string(1025, 'x')).take()),
                   plat::Exception);
      EXPECT_NE(CConnection::stateClosed, client.conn.state());
    }
  }

  TEST(CProtoPreV5, AppleIncompatibleVersionGetsTheCatalogueAdvice) {
    StageClient client("RFB 003.889\n", {30});
    client.feed(WireWriter().u8(0).string32("Incompatible Version.").take());
    // A position of 0 means the message begins with the advice, which has replaced the server's
    // own words.
    EXPECT_EQ(0u, std::string(client.conn.closeReason().message)
                    .find("To connect to Apple Remote Desktop (10.4)"));
  }

  TEST(CProtoPreV5, LogsTheOfferAndTheChoice) {
    // Created before the client so that it's already capturing when the offer is read.
    zortest::LogCapture log("CProtoPreV5", true);
    StageClient client("RFB 003.008\n", {1});
    // Type 30 is logged as offered although this client doesn't accept it; the choice is logged
    // once.
    client.feed({2, 30, 1});
    EXPECT_EQ(1, log.count("100 Server offers security type Ard(30)"));
    EXPECT_EQ(1, log.count("100 Server offers security type None(1)"));
    EXPECT_EQ(1, log.count("30 Choosing security type None(1)"));
  }

}

namespace {

  using zortest::ClientMessage;
  using Kind = zortest::ClientMessage::Kind;

  // Answers from inside the request, so the security type gets its callback before getUserPasswd
  // returns. There is no user name. The password pointer is kept as given and must stay valid as
  // long as the prompt; the tests pass string literals.
  class FixedPrompt : public rfbsec::UserPasswdPrompt {
  public:
    explicit FixedPrompt(const char* passwd) : passwd(passwd) {}
    void getUserPasswd(bool, bool, rfbsec::UserPasswdPromptCallback* cb) override {
      cb->gotUserPasswd(nullptr, passwd);
    }
    const char* passwd;
  };

  // Leaves out the encoding and pixel format messages, so the expected lists hold just the steps
  // of the handshake.
  std::vector<Kind> kinds(const std::vector<ClientMessage>& messages) {
    std::vector<Kind> list;
    for (const ClientMessage& m : messages)
      if (m.kind != Kind::SetEncodings && m.kind != Kind::SetPixelFormat) list.push_back(m.kind);
    return list;
  }

  TEST(CProtoPreV5Loopback, EveryVersionWithNoneAndZorAuthToNormalMessages) {
    for (const char* version :
         {"RFB 003.003\n", "RFB 003.007\n", "RFB 003.008\n", "RFB 004.000\n", "RFB 004.001\n"}) {
      for (uint8_t type : {zortest::kSecNone, zortest::kSecZorAuth}) {
        SCOPED_TRACE(std::string(version) + " type " + std::to_string(type));
        zortest::ServerConfig config;
        config.version = version;
        config.securityTypes = {type};
        config.password = "secret";
        config.answer = zortest::UpdateAnswer::Never;
        config.announcedEncodings = {16, 5, 0};
        zortest::ScriptedServer server(config);
        // The prompt outlives the connection's security object, the
        // factory leaves the manager before the connection goes.
        FixedPrompt prompt("secret");
        // Locals are destroyed in reverse order: zor first, then client, then prompt. Moving one
        // of these declarations changes that order.
        LoopbackClient client(server);
        rfbsec::CSecTypeZorAuthFactory zor(&client.cb.secTypeFactories, &prompt, nullptr);
        // The client accepts both types, so the single type the server offers decides.
        client.cb.secTypes = {1, 2};
        ASSERT_TRUE(client.handshake());
        ASSERT_TRUE(server.waitForSession());
        // In "RFB 004.001" index 6 is the last digit of the major version and index 10 that of the
        // minor one. Of the versions listed, just 3.3 ends in 3, and there the client sends no
        // choice.
        bool framed = version[6] == '4';
        bool chooses = version[10] != '3';

        std::vector<Kind> expected = {Kind::Version};
        if (chooses) expected.push_back(Kind::SecurityChoice);
        if (type == zortest::kSecZorAuth) expected.push_back(Kind::AuthResponse);
        // ClientInit only after the built-in extensions are enabled.
        if (framed) expected.insert(expected.end(), {Kind::ExtensionEnable, Kind::ExtensionEnable});
        expected.push_back(Kind::ClientInit);
        // Waiting for ClientInit first makes sure the snapshot below contains the whole handshake.
        auto messages = server.waitForCount(zortest::is(Kind::ClientInit), 1);
        std::vector<ClientMessage> all = server.messages();
        EXPECT_EQ(expected, kinds(all));
        if (framed) {
          // Counted from the end, ClientInit is last and the two enables stand before it; a
          // message recorded after ClientInit would shift these indexes.
          EXPECT_EQ("DesktopName", all[all.size() - 3].text);
          EXPECT_EQ("EncodingList", all[all.size() - 2].text);
          EXPECT_EQ((std::vector<int>{16, 5, 0}), client.conn.peerEncodings);
        }
        if (type == zortest::kSecZorAuth) {
          auto auth = server.waitFor(zortest::is(Kind::AuthResponse));
          ASSERT_TRUE(auth.has_value());
          EXPECT_TRUE(auth->flag);
        }
        EXPECT_EQ(type, client.conn.security()->id());
        EXPECT_STREQ("scripted desktop", client.conn.desktopName());

        // Normal messages flow, and from 4.0 on the keep-alive is answered.
        server.sendBell();
        ASSERT_TRUE(client.runUntil("bell"));
        if (framed) {
          client.conn.setKeepAliveResponseTimeout(10);
          // Fires the keep-alive by hand instead of waiting for its interval. The reply timer must
          // then be running, and the loop goes on until it has stopped again.
          client.conn.timerExpired(client.conn.keepAliveTimer());
          ASSERT_TRUE(client.conn.replyTimer()->isRunning());
          ASSERT_TRUE(client.runUntil([&] { return !client.conn.replyTimer()->isRunning(); }));
        }
      }
    }
  }

  TEST(CProtoPreV5Loopback, WrongPasswordClosesWithTheReason) {
    struct Case {
      const char* version;
      std::string reason;
    } cases[] = {
      {"RFB 003.008\n", "Authentication failed"},
      {"RFB 004.001\n", "Authentication failed"},
      {"RFB 003.007\n",
       "An authentication error occurred.  See the Zor Server error log for details."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.version);
      zortest::ServerConfig config;
      config.version = c.version;
      config.securityTypes = {zortest::kSecZorAuth};
      config.password = "secret";
      zortest::ScriptedServer server(config);
      FixedPrompt prompt("wrong");
      LoopbackClient client(server);
      rfbsec::CSecTypeZorAuthFactory zor(&client.cb.secTypeFactories, &prompt, nullptr);
      client.cb.secTypes = {2};
      // A refusal by the server makes handshake return false; it doesn't throw.
      EXPECT_FALSE(client.handshake());
      EXPECT_EQ(c.reason, client.conn.closeReason().message);
      EXPECT_STREQ("AuthFailure", client.conn.closeReason().typeName());
      // Tests that the bits 16 and 1 are both set and ignores the others.
      EXPECT_EQ(17, client.conn.closeReason().reason & 17);
    }
  }

  TEST(CProtoPreV5Loopback, NoMatchingTypeAgainstTheServer) {
    zortest::ServerConfig config;
    config.securityTypes = {zortest::kSecZorAuth};
    zortest::ScriptedServer server(config);
    // Keeps the default type list of the test client, which must not contain the server's type for
    // this to throw.
    LoopbackClient client(server);
    EXPECT_THROW(client.handshake(), rfb::NoMatchingSecTypes);
  }

}
