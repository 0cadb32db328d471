/*
 * Takes a client connection through the RFB 5 handshake and checks its state, its answers and its
 * error texts at each stage. Most tests build a client, start it and then play the server by hand:
 * a suite selection, the key exchange, authentication requests and, in one test, the server's init
 * message. The client's replies are collected with take, and protocol errors surface as exceptions
 * that errorOf turns into text. The last test uses a scripted server instead and goes on until a
 * picture has been decoded. Factories get a pointer to a manager inside the client, so a test
 * creates them after the client and before the message that needs them.
 */
#include "libs/rfb/CProtoV5.h"

#include "libs/rfb/CAuth.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherRA4ne.h"
#include "libs/rfbsec/CCipherSignOnly.h"
#include "libs/rfbsec/CAuthUserPasswd.h"
#include "tests/support/ScriptedServer.h"
#include "tests/libs/rfb/V5Client.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WireReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace rfbtest;
using zortest::WireReader;

namespace {

  // A method that records its entry data and finishes when told.
  class TestAuth : public rfb::CAuth {
  public:
    TestAuth(int method, rfb::CConnection* conn, std::vector<int>& started)
      : CAuth(method, conn), started(started) {}
    // Method 4 consumes one byte of its entry data and other ids consume none. An entry for method
    // 4 with empty data therefore makes the read fail, which is how the "too short" case below is
    // provoked.
    void start(rdr::InStream& data) override {
      started.push_back(id());
      if (id() == 4) data.readU8();
    }
    bool processMsg() override { return true; }
    // Refers to the factory's list, so start may run only while the factory is alive.
    std::vector<int>& started;
  };

  // Keeps the list of started methods outside the method objects, so a test can ask which method
  // ran without reaching into the connection.
  class TestAuthFactory : public rfbsec::CAuthFactory {
  public:
    TestAuthFactory(rfbsec::CAuthFactoryMgr* mgr, int method) : CAuthFactory(mgr, method) {}
    rfb::CAuth* create(int method, rfb::Connection* conn) override {
      return new TestAuth(method, static_cast<rfb::CConnection*>(conn), started);
    }
    std::vector<int> started;
  };

  // RA4 with the test key and an identity check that passes at once.
  struct Ra4Client : V5Sources, V5Client {
    // V5Sources is the first base, so idCheck and keys are built before the client and destroyed
    // after it. The factories are members and go first of all, while the managers and sources they
    // point to still exist.
    explicit Ra4Client(int suite = 0x0202) : V5Client(suite) {}
    rfbsec::CCipherRA4Factory ra4{&client.cb.cipherFactories, &idCheck, &keys};
    rfbsec::CCipherRA4neFactory ra4ne{&client.cb.cipherFactories, &idCheck, &keys};
  };

  // The cast is unchecked, so this is only valid once the connection is running the version 5
  // protocol.
  rfb::CProtoV5* proto(V5Client& c) { return static_cast<rfb::CProtoV5*>(c.client.conn.proto()); }

}

TEST(CProtoV5, RequestsTheSuitesInTheSessionsOrder) {
  zortest::LogCapture log("CProtoV5");
  Ra4Client c;
  // Both lists are set before start, because the request is written there and its body is what
  // start returns.
  c.client.cb.suites = {0x0303, 0x0202};
  c.client.cb.suiteFlags = 0x5a;
  Bytes body = c.start();
  WireReader r(body);
  Bytes random = r.bytes(32);
  // Only shows that the 32 bytes were filled in; the value itself changes with each run and cannot
  // be compared.
  EXPECT_NE(Bytes(32, 0), random);
  EXPECT_EQ(2, r.u16());
  EXPECT_EQ(0x0303, r.u16());
  EXPECT_EQ(0x0202, r.u16());
  EXPECT_EQ(0x5a, r.u8());
  EXPECT_EQ(0, r.u16());
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(1, log.count("Requesting cipher suite RA4_256 [0x0303]", 100));
  EXPECT_EQ(1, log.count("Requesting cipher suite RA4_128 [0x0202]", 100));
  EXPECT_EQ(rfb::CConnection::stateSecurity, c.client.conn.state());
}

TEST(CProtoV5, RefusesMessagesOutOfPlace) {
  struct Case {
    std::function<void(Ra4Client&)> script;
    const char* error;
  };
  // Ids are printed in decimal in the first error: 0x0101 is 257. The texts are compared whole, so
  // a changed wording fails here too.
  const Case cases[] = {
    {[](Ra4Client& c) { c.send(21, c.peer.selection(0x0101)); },
     "RFB protocol error: chosen cipher 257 not offered"},
    {[](Ra4Client& c) { c.send(23, Bytes{1}); }, "RFB protocol error: invalid SecInit message type 23"},
    {[](Ra4Client& c) {
       c.send(21, c.peer.selection(0x0202));
       // The same body that announces a key switch, but sent straight after the selection, before
       // the exchange has produced any keys to switch to.
       c.send(22, Bytes{0, 0, 1});
     },
     "RFB protocol error: invalid SecExchange message type 22"},
    {[](Ra4Client& c) {
       c.ra4Exchange();
       // An empty method list is an error only because the request is marked as required; with
       // false it ends authentication instead.
       c.authRequest(true, {});
     },
     "RFB protocol error: bad AuthRequest"},
    {[](Ra4Client& c) {
       c.ra4Exchange();
       // The client allows method 1 and the server offers only 4. Setting the list this late still
       // works, as it is consulted when the request arrives.
       c.client.cb.authMethods = {1};
       c.authRequest(true, {{4, {}}});
     },
     "[NoMatchingAuthMethods] No matching authentication methods"},
    {[](Ra4Client& c) {
       TestAuthFactory f(&c.client.cb.authFactories, 1);
       c.client.cb.authMethods = {1};
       c.ra4Exchange();
       c.authRequest(true, {{1, {}}});
       // TestAuth does not report that it is done, so the first request leaves the client in the
       // middle of method 1 and a second request is out of place.
       c.authRequest(true, {{1, {}}});
     },
     "RFB protocol error: invalid AuthExchange message type 6"},
    {[](Ra4Client& c) {
       TestAuthFactory f(&c.client.cb.authFactories, 4);
       c.client.cb.authMethods = {4};
       c.ra4Exchange();
       c.authRequest(true, {{4, {}}});
     },
     "RFB protocol error: CAuth data too short"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.error);
    // A new client for each case, since a script leaves its connection in a failed state.
    Ra4Client c;
    c.start();
    EXPECT_EQ(k.error, errorOf([&] { k.script(c); }));
  }
}

TEST(CProtoV5, ReadsCloseAndSyncBeforeASuiteIsChosen) {
  Ra4Client c;
  c.start();
  // What a reader leaves of a message is skipped.
  c.send(20, WireWriter().u32(7).u8(1).u8(0xee).take());
  // The extra 0xee must not stay in the stream, or it would be taken for the start of the next
  // message. The selection below is read correctly, as its error names cipher 1.
  EXPECT_EQ(rfb::CProtoV5::SecInit, proto(c)->currentSecState());
  EXPECT_EQ("RFB protocol error: chosen cipher 1 not offered",
            errorOf([&] { c.send(21, c.peer.selection(1)); }));
}

TEST(CProtoV5, RunsTheSuiteToTheDesktop) {
  for (int suite : {0x0202, 0x0303, 0x0204}) {
    SCOPED_TRACE(suite);
    zortest::LogCapture log("CProtoV5");
    Ra4Client c(suite);
    c.ra4Exchange();
    EXPECT_EQ(1, c.peer.goodDigests);
    EXPECT_EQ(0, c.peer.badDigests);
    // The identity must be asked about exactly once, and with an immediate answer the client is
    // already waiting for an AuthRequest.
    EXPECT_EQ(1, c.idCheck.asked);
    EXPECT_EQ(rfb::CProtoV5::AuthRequest, proto(c)->currentSecState());
    char selected[160];
    snprintf(selected, sizeof(selected), "Server selected cipher suite %s [0x%04x] (algorithms: %s)",
             rfb::cipherSuiteName(suite), suite, rfb::cipherSuiteAlgorithms(suite));
    EXPECT_EQ(1, log.count(selected, 30));

    // Not required: answered with method 0, and the server asks again.
    c.client.cb.authMethods = {1};
    c.authRequest(false, {{1, {0, 1}}});
    std::vector<Rfb5Peer::Message> m = c.take();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(7, m[0].type);
    EXPECT_EQ((Bytes{0, 0}), m[0].body);

    // Not required and with no methods: this is how the server says that authentication is over,
    // and the client moves on to ServerInit.
    c.authRequest(false, {});
    EXPECT_EQ(rfb::CConnection::stateServerInit, c.client.conn.state());
    c.take();
    c.send(16, serverInit(64, 48, WirePixelFormat::rgb888(), "desk", false));
    EXPECT_EQ(rfb::CConnection::stateNormal, c.client.conn.state());
    // 0x0204 reports 0 key bits although its first level is AES-GCM-128, because it ends on level
    // 2, NULL-HMAC-SHA1. The peer's level below shows the same move; the other suites stay on
    // level 1.
    EXPECT_EQ(suite == 0x0303 ? 256 : suite == 0x0202 ? 128 : 0,
              c.client.conn.security()->keyBits());
    EXPECT_EQ(suite == 0x0204 ? 2 : 1, c.peer.inLevel);
  }
}

TEST(CProtoV5, TheClientsPreferenceChoosesTheMethod) {
  Ra4Client c;
  TestAuthFactory sso(&c.client.cb.authFactories, 4);
  TestAuthFactory userPasswd(&c.client.cb.authFactories, 1);
  c.client.cb.authMethods = {4, 1};
  c.ra4Exchange();
  // The server lists 1 before 4, the reverse of the client's order, so a choice by the server's
  // order would start the wrong method.
  c.authRequest(true, {{1, {0, 1}}, {4, {9}}});
  EXPECT_EQ(std::vector<int>{4}, sso.started);
  EXPECT_TRUE(userPasswd.started.empty());
  std::vector<Rfb5Peer::Message> m = c.take();
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ((Bytes{0, 4}), m[0].body);
  EXPECT_EQ(rfb::CProtoV5::AuthExchange, proto(c)->currentSecState());
  // Finishing a method returns to AuthRequest rather than ending authentication; the server still
  // has to ask again or send an empty request.
  proto(c)->authDone();
  EXPECT_EQ(rfb::CProtoV5::AuthRequest, proto(c)->currentSecState());
}

TEST(CProtoV5, ALaterIdentityAnswerResumesReading) {
  Ra4Client c;
  // Holds the answer back until answer is called, which leaves the connection suspended in
  // SecVerifying.
  c.idCheck.atOnce = false;
  c.ra4Exchange();
  EXPECT_EQ(rfb::CProtoV5::SecVerifying, proto(c)->currentSecState());
  EXPECT_TRUE(c.client.conn.suspended);
  c.idCheck.answer(&c.client.conn);
  EXPECT_FALSE(c.client.conn.suspended);
  EXPECT_EQ(rfb::CProtoV5::AuthRequest, proto(c)->currentSecState());
  c.authRequest(false, {});
  EXPECT_EQ(rfb::CConnection::stateServerInit, c.client.conn.state());
}

// The server's next message may arrive before the identity answer; a
// reader that goes on until no progress is made must not get it.
TEST(CProtoV5, NothingIsReadWhileTheIdentityIsJudged) {
  Ra4Client c;
  c.idCheck.atOnce = false;
  c.ra4Exchange();
  // Puts the bytes into the stream without processing them. The body is a request that is not
  // required and lists no methods, so reading it would move the state on.
  c.client.io.feed(c.peer.send(6, Bytes{0, 0, 0}));
  // False means no progress although a whole message is waiting, which is what stops a reading
  // loop.
  EXPECT_FALSE(c.client.conn.processMsg());
  EXPECT_EQ(rfb::CProtoV5::SecVerifying, proto(c)->currentSecState());
  c.idCheck.answer(&c.client.conn);
  // Nothing is fed again: the message held back above must still be in the stream.
  c.client.pump();
  EXPECT_EQ(rfb::CConnection::stateServerInit, c.client.conn.state());
}

namespace {

  // Makes cipher objects without an identity check, as no factory of the
  // viewer may.
  class UncheckedFactory : public rfbsec::CCipherFactory {
  public:
    explicit UncheckedFactory(rfbsec::CCipherFactoryMgr* mgr) : CCipherFactory(mgr, 0x0101) {}
    rfb::CCipher* create(int suite, rfb::Connection* conn) override {
      return new rfbsec::CCipherSignOnly(suite, static_cast<rfb::CConnection*>(conn), nullptr);
    }
  };

}

// The signature is accepted without complaint, and the failure comes when the server switches its
// keys. That is the last step before authentication, so a missing check cannot slip past it.
TEST(CProtoV5, ACipherWithoutIdentityCheckFailsClosed) {
  V5Client c(0x0101);
  UncheckedFactory factory(&c.client.cb.cipherFactories);
  c.start();
  c.send(21, c.peer.selection(0x0101));
  c.peer.establish();
  c.send(23, c.peer.signature("memory:1"));
  c.take();
  EXPECT_EQ("[BadId] The server's identity cannot be checked",
            errorOf([&] { c.client.feed(c.peer.switchKeys()); }));
  EXPECT_NE(rfb::CProtoV5::AuthRequest, proto(c)->currentSecState());
}

// With the RA4 factory the missing check is noticed earlier, on the selection itself, before any
// key is exchanged.
TEST(CProtoV5, NoIdentityCheckFailsClosed) {
  V5Client c(0x0202);
  TestKeyGetter keys{true};
  rfbsec::CCipherRA4Factory ra4{&c.client.cb.cipherFactories, nullptr, &keys};
  c.start();
  EXPECT_EQ("[BadId] The server's identity cannot be checked",
            errorOf([&] { c.send(21, c.peer.selection(0x0202)); }));
}

TEST(CProtoV5, EverySuiteAgainstTheScriptedServer) {
  for (int suite : {0x0202, 0x0303, 0x0204, 0x0101}) {
    SCOPED_TRACE(suite);
    zortest::ServerConfig config;
    config.version = "RFB 005.000\n";
    config.width = 32;
    config.height = 24;
    config.cipherSuites = {suite};
    // The handshake has to get through an optional request and then a required one, both offering
    // method 1.
    config.authRequests = {{false, {{1, {1, 1}}}}, {true, {{1, {1, 1}}}}};
    // The stub connection names its peer so.
    config.signedEndpoint = "memory:1";
    zortest::ScriptedServer server(config);
    V5Sources sources;
    rfbsectest::TestPrompt prompt(true, "s3cret");
    prompt.user = "alice";
    LoopbackClient client(server);
    // SignOnly encrypts nothing (its algorithms are RSA / NULL), so for this suite the stub
    // transport is flagged as secure.
    if (suite == 0x0101) client.io.flags.insert("secureTransport");
    rfbsec::CCipherRA4Factory ra4{&client.cb.cipherFactories, &sources.idCheck, &sources.keys};
    rfbsec::CCipherRA4neFactory ra4ne{&client.cb.cipherFactories, &sources.idCheck, &sources.keys};
    rfbsec::CCipherSignOnlyFactory signOnly{&client.cb.cipherFactories, &sources.idCheck};
    rfbsec::CAuthUserPasswdFactory userPasswd{&client.cb.authFactories, &prompt};
    // The client offers all four suites and the server accepts one, so the server's configuration
    // decides which one runs.
    client.cb.suites = {0x0202, 0x0303, 0x0204, 0x0101};
    client.cb.authMethods = {1};
    client.conn.setMaxProtocolVersion(nullptr);
    client.conn.start();
    std::string error = errorOf([&] { EXPECT_TRUE(client.handshake()); });
    ASSERT_EQ("", error);
    EXPECT_EQ(suite, client.conn.security()->id());

    auto credentials = server.waitFor([](const zortest::ClientMessage& m) { return m.type == 24; });
    ASSERT_TRUE(credentials);
    // Two fields of 256 bytes: the user name at offset 0 and the password at 256. Both are read as
    // C strings, so each needs a zero byte after its text.
    ASSERT_EQ(512u, credentials->body.size());
    EXPECT_EQ("alice", std::string(reinterpret_cast<const char*>(credentials->body.data())));
    EXPECT_EQ("s3cret", std::string(reinterpret_cast<const char*>(credentials->body.data() + 256)));

    server.sendFullPicture(zortest::encoding::Raw);
    ASSERT_TRUE(client.runUntil("updateEnd"));
    // Compares the 32 x 24 pixels that arrived through the negotiated cipher, so the two ends must
    // still agree on keys after the handshake.
    EXPECT_EQ(0, wrongPixels(client.cb.framebuffer, server.image(), 32, 24));
  }
}
