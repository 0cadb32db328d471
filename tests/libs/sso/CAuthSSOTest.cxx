/*
 * Tests single sign-on as authentication method 4 of protocol version 5. With Client, a test plays
 * the server by hand: first a cipher exchange, then a request naming method 4, then messages of
 * type 24 that offer packages and carry tokens, while take() fetches what the client sent. The
 * realm tests run a whole handshake against the scripted server with the system's Kerberos
 * library, and the last test looks at the factory alone.
 */
#include "libs/sso/CAuthSSO.h"

#include "libs/rfb/CProtoV5.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherSignOnly.h"
#include "libs/sso/GssInitiator.h"
#include "tests/libs/rfb/V5Client.h"
#include "tests/libs/sso/TestPackages.h"
#include "tests/support/KerberosRealm.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  // The factories register with lists inside the base's client, and as members of the derived
  // struct they are destroyed before those lists.
  struct Client : V5Sources, V5Client {
    explicit Client(int suite = 0x0202) : V5Client(suite) {
      client.cb.authMethods = {4};
      // The host part, "localhost", is what an offered principal has to match.
      client.io.peer = "localhost::5900";
    }
    ssotest::TestPackages packages;
    rfbsec::CCipherRA4Factory ra4{&client.cb.cipherFactories, &idCheck, &keys};
    rfbsec::CCipherSignOnlyFactory signOnly{&client.cb.cipherFactories, &idCheck};
    sso::CAuthSSOFactory factory{&client.cb.authFactories, &packages};
    rfb::CProtoV5* proto() { return static_cast<rfb::CProtoV5*>(client.conn.proto()); }
    void offer(const std::string& package, const char* principal) {
      WireWriter w;
      w.string8(package);
      // After the package name, a byte 0 announces a principal and a byte 1 says that none
      // follows.
      if (principal)
        w.u8(0).string8(principal);
      else
        w.u8(1);
      send(24, w.take());
    }
  };

}

TEST(CAuthSSO, TriesThePackagesTheServerNamesInRawMessages) {
  Client c;
  c.ra4Exchange();
  c.authRequest(true, {{4, {}}});
  std::vector<Rfb5Peer::Message> m = c.take();
  ASSERT_EQ(2u, m.size());
  EXPECT_EQ((Bytes{0, 4}), m[0].body);
  EXPECT_EQ(24, m[1].type);
  // A 16-bit count comes first, then the names in the order in which packages() lists them.
  EXPECT_EQ((WireWriter().u16(2).string8("Scripted").string8("Kerberos").take()), m[1].body);

  // A package that cannot be made is refused; the method waits for a name.
  c.offer("Kerberos", nullptr);
  m = c.take();
  ASSERT_EQ(1u, m.size());
  // 0xffff stands where a token's length would, and means refusal.
  EXPECT_EQ((Bytes{0xff, 0xff}), m[0].body);

  c.offer("Scripted", nullptr);
  m = c.take();
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ((Bytes{0, 5, 'h', 'e', 'l', 'l', 'o'}), m[0].body);
  // An offer without a principal reaches the package as a null pointer, which the notes show as
  // "(null)".
  EXPECT_EQ(std::vector<std::string>{"(null)"}, c.packages.notes.targets);

  // An empty reply sends nothing.
  c.send(24, WireWriter().u16(300).zeros(300).take());
  EXPECT_TRUE(c.take().empty());
  EXPECT_EQ(std::vector<size_t>{300}, c.packages.notes.steps);
  // The package's context is established by now, but the method ends only when the server sends
  // its zero length in place of another token.
  EXPECT_EQ(rfb::CProtoV5::AuthExchange, c.proto()->currentSecState());
  c.send(24, Bytes{0, 0});
  EXPECT_EQ(rfb::CProtoV5::AuthRequest, c.proto()->currentSecState());
  c.toNormal();
  EXPECT_EQ(rfb::CConnection::stateNormal, c.client.conn.state());
}

TEST(CAuthSSO, APrincipalOfAnotherHostAndAServerRefusalGoBackToTrying) {
  Client c;
  c.ra4Exchange();
  c.authRequest(true, {{4, {}}});
  c.take();
  c.offer("Scripted", "host/elsewhere.example@ZOR.TEST");
  EXPECT_EQ((Bytes{0xff, 0xff}), c.take().at(0).body);
  // The principal is checked before the package is created, so a foreign host leaves no trace in
  // the notes.
  EXPECT_TRUE(c.packages.notes.created.empty());
  c.offer("Scripted", "host/LOCALHOST@ZOR.TEST");
  // Host names compare without regard to case; the seven bytes are the length and "hello".
  EXPECT_EQ(7u, c.take().at(0).body.size());
  // The server's refusal has to end the wait for a token, or the single byte after it would not be
  // read as a package name.
  c.send(24, Bytes{0xff, 0xff});
  // An empty name ends the method without success.
  c.send(24, Bytes{0});
  EXPECT_EQ(rfb::CProtoV5::AuthRequest, c.proto()->currentSecState());
}

TEST(CAuthSSO, TokensNeverLeaveUnencrypted) {
  for (bool secureTransport : {false, true}) {
    SCOPED_TRACE(secureTransport);
    // This suite signs messages but does not encrypt them.
    Client c(0x0101);
    // The endpoint the stub server signs.
    c.client.io.peer = "memory:1";
    if (secureTransport) c.client.io.flags.insert("secureTransport");
    c.signOnlyExchange();
    c.authRequest(true, {{4, {}}});
    c.take();
    // The error is empty when nothing was thrown. Without a secure transport the offer must throw
    // before the token is written, which the empty take() proves.
    std::string error = errorOf([&] { c.offer("Scripted", nullptr); });
    std::vector<Rfb5Peer::Message> m = c.take();
    if (secureTransport) {
      EXPECT_EQ("", error);
      ASSERT_EQ(1u, m.size());
      EXPECT_EQ(7u, m[0].body.size());
    } else {
      EXPECT_EQ("[RefuseUnencrypted] The server asked for credentials over an unencrypted connection",
                error);
      EXPECT_TRUE(m.empty());
    }
  }
}

namespace {

  // Method 4 with the system's library against the scripted server on
  // loopback: the handshake's error (empty when it reached the normal
  // state), and the outcome the server recorded.
  std::optional<zortest::ClientMessage> signOnAt5(std::vector<zortest::SsoOffer> offers,
                                                  std::string& error) {
    sso::GssInitiatorFactory kerberos(ssotest::systemLibrary);
    zortest::ServerConfig config;
    config.version = "RFB 005.000\n";
    config.cipherSuites = {0x0202};
    config.authRequests = {{true, {{4, {}}}}};
    config.ssoOffers = std::move(offers);
    zortest::ScriptedServer server(config);
    V5Sources sources;
    LoopbackClient client(server);
    client.io.peer = "localhost::5900";
    rfbsec::CCipherRA4Factory ra4{&client.cb.cipherFactories, &sources.idCheck, &sources.keys};
    sso::CAuthSSOFactory factory{&client.cb.authFactories, &kerberos};
    client.cb.suites = {0x0202};
    client.cb.authMethods = {4};
    client.conn.setMaxProtocolVersion(nullptr);
    client.conn.start();
    error = errorOf([&] {
      // A handshake that merely returns false becomes an error too, so an empty error can only
      // mean success.
      if (!client.handshake()) throw plat::Exception("the handshake did not finish");
    });
    return server.waitFor(zortest::is(zortest::ClientMessage::Kind::AuthResponse));
  }

}

TEST(CAuthSSORealm, SignsOnAtVersion5WithTheUsersTicket) {
  // The realm has to stand before the library looks for a ticket, so it is made first and lives to
  // the end of the test.
  zortest::KerberosRealm realm;
  std::string error;
  auto auth = signOnAt5({{"Kerberos", "host/localhost"}}, error);
  EXPECT_EQ("", error);
  ASSERT_TRUE(auth.has_value());
  EXPECT_TRUE(auth->flag);
  EXPECT_EQ(std::string("user@") + zortest::KerberosRealm::realm, auth->text);
}

TEST(CAuthSSORealm, AServerThatKeepsBackItsProofIsRefused) {
  zortest::KerberosRealm realm;
  std::string error;
  // The third field makes the server withhold its proof of identity; the client then refuses this
  // one offer, which the recorded value counts.
  auto auth = signOnAt5({{"Kerberos", "host/localhost", true}}, error);
  ASSERT_TRUE(auth.has_value());
  EXPECT_FALSE(auth->flag);
  EXPECT_EQ(1u, auth->value);
}

TEST(CAuthSSOFactory, RegistersMethod4AndFollowsOffer) {
  rfbsec::CAuthFactoryMgr manager;
  ssotest::TestPackages packages;
  sso::CAuthSSOFactory factory(&manager, &packages);
  rfb::CConnection* none = nullptr;
  std::unique_ptr<rfb::CAuth> auth(manager.create(4, none));
  EXPECT_EQ(4, auth->id());
  EXPECT_STREQ("GssApi", auth->name());
  // Withdrawing unregisters the method while the factory lives on, and offer() puts it back.
  factory.withdraw();
  EXPECT_THROW(manager.create(4, none), plat::Exception);
  factory.offer();
  // create() hands its result over to the caller, who deletes it.
  EXPECT_NO_THROW(delete manager.create(4, none));
}
