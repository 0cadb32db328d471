/*
 * Tests single sign-on as a security type of protocol versions 3.8 and 4.1 against the scripted
 * server on loopback. The server offers packages one after another, the client refuses each or
 * exchanges tokens for it, and an empty package name sends the client to the user and password
 * prompt. SsoRun holds a complete client, and its signOn() finishes the handshake before it
 * fetches the outcome the server recorded. The realm tests use real Kerberos tickets, the others
 * packages that note how they were called.
 */
#include "libs/sso/CSecTypeSSO.h"

#include "libs/sso/GssInitiator.h"
#include "tests/libs/rfbsec/SecLoopback.h"
#include "tests/libs/sso/TestPackages.h"
#include "tests/support/KerberosRealm.h"

#include <gtest/gtest.h>

using zortest::ClientMessage;
using Kind = zortest::ClientMessage::Kind;

namespace {

  zortest::ServerConfig ssoConfig(const char* version, uint8_t type,
                                  std::vector<zortest::SsoOffer> offers) {
    zortest::ServerConfig config = rfbsectest::secConfig(version, type);
    config.ssoOffers = std::move(offers);
    // This acceptor maker answers "Scripted" itself and gives every other name a real GSS
    // acceptor, so one configuration serves both kinds of test.
    config.ssoAcceptor = ssotest::scriptedAcceptors();
    return config;
  }

  // The base sets up the client first, so the factory under test registers after it and is tried
  // first; it is also destroyed before the client whose list it joined.
  struct SsoRun : rfbsectest::SecLoopback {
    SsoRun(zortest::ServerConfig config, sso::InitiatorFactory* packages)
      : SecLoopback(std::move(config)),
        factory(&client.cb.secTypeFactories, packages, &prompt, &keys, &verifier) {
      // The user connected to "localhost".
      client.io.peer = "localhost::5900";
      // Starting from false, the flag turns true only if this run asks for a user name.
      prompt.askedUser = false;
    }
    // The outcome the server recorded, after a bell went through.
    std::optional<ClientMessage> signOn() {
      if (!client.handshake()) {
        ADD_FAILURE() << client.conn.closeReason().message;
        return std::nullopt;
      }
      // Completing the handshake is not enough: the bell shows that an ordinary server message
      // still gets through afterwards.
      server.sendBell();
      if (!client.runUntil("bell")) ADD_FAILURE() << "no bell";
      return server.waitFor(zortest::is(Kind::AuthResponse));
    }
    sso::CSecTypeSSOFactory factory;
  };

}

TEST(CSecTypeSSORealm, EveryNumberSignsOnWithTheUsersTicket) {
  zortest::KerberosRealm realm;
  sso::GssInitiatorFactory kerberos(ssotest::systemLibrary);
  // Two versions with six types each make twelve sign-ons, all with the one ticket of this realm.
  for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
    for (uint8_t type : {zortest::kSecSSO_128, zortest::kSecSSOr_128, zortest::kSecSSOne_128,
                         zortest::kSecSSO_256, zortest::kSecSSOr_256, zortest::kSecSSOne_256}) {
      SCOPED_TRACE(std::string(version) + " type " + std::to_string(type));
      SsoRun run(ssoConfig(version, type, {{"Kerberos", "host/localhost"}}), &kerberos);
      auto auth = run.signOn();
      ASSERT_TRUE(auth.has_value());
      EXPECT_TRUE(auth->flag);
      EXPECT_EQ(std::string("user@") + zortest::KerberosRealm::realm, auth->text);
      // The value counts the offers the client refused, here none.
      EXPECT_EQ(0u, auth->value);
      EXPECT_FALSE(run.prompt.askedUser) << "the password window was asked";
      // The two SSOne types sign on with the ticket as well, but leave the session unencrypted.
      EXPECT_EQ(type != zortest::kSecSSOne_128 && type != zortest::kSecSSOne_256,
                run.client.conn.security()->isEncrypted());
    }
  }
}

TEST(CSecTypeSSORealm, WithoutATicketFallsBackToUserAndPassword) {
  zortest::KerberosRealm realm;
  // Without a ticket the client cannot make a first token, so it refuses the only offer, which
  // counts as 1. The server then has no package left and the prompt supplies both user and
  // password.
  realm.forgetTicket();
  sso::GssInitiatorFactory kerberos(ssotest::systemLibrary);
  SsoRun run(ssoConfig("RFB 003.008\n", zortest::kSecSSO_128, {{"Kerberos", "host/localhost"}}),
             &kerberos);
  auto auth = run.signOn();
  ASSERT_TRUE(auth.has_value());
  EXPECT_TRUE(auth->flag);
  EXPECT_EQ("user", auth->text);
  EXPECT_EQ("secret", std::string(auth->body.begin(), auth->body.end()));
  EXPECT_EQ(1u, auth->value);
  EXPECT_TRUE(run.prompt.askedUser);
  EXPECT_TRUE(run.prompt.askedPasswd);
}

// The realm knows every service offered here, so only the client's own
// check stands between the user's ticket and the wrong one.
TEST(CSecTypeSSORealm, OnlyTheHostServiceOfTheConnectedHostIsTried) {
  zortest::KerberosRealm realm;
  sso::GssInitiatorFactory kerberos(ssotest::systemLibrary);
  // The offers fail in turn for another host, another service and an extra name component. Only
  // the fourth, the host service of "localhost", is accepted, which leaves three refusals.
  SsoRun run(ssoConfig("RFB 004.001\n", zortest::kSecSSO_128,
                       {{"Kerberos", "host/elsewhere.example"},
                        {"Kerberos", "cifs/localhost@ZOR.TEST"},
                        {"Kerberos", "host/localhost/extra@ZOR.TEST"},
                        {"Kerberos", "host/localhost"}}),
             &kerberos);
  auto auth = run.signOn();
  ASSERT_TRUE(auth.has_value());
  EXPECT_TRUE(auth->flag);
  EXPECT_EQ(3u, auth->value);
  EXPECT_FALSE(run.prompt.askedPasswd);
}

TEST(CSecTypeSSORealm, AServerThatKeepsBackItsProofIsRefused) {
  zortest::KerberosRealm realm;
  sso::GssInitiatorFactory kerberos(ssotest::systemLibrary);
  for (uint8_t type : {zortest::kSecSSO_128, zortest::kSecSSOr_256}) {
    SCOPED_TRACE(type);
    // The ticket itself is good here; it is the missing proof from the server that makes the
    // client refuse.
    SsoRun run(ssoConfig("RFB 003.008\n", type, {{"Kerberos", "host/localhost", true}}),
               &kerberos);
    auto auth = run.signOn();
    ASSERT_TRUE(auth.has_value());
    // Refused, then the server's empty name led to the password.
    EXPECT_EQ(1u, auth->value);
    EXPECT_EQ("user", auth->text);
    EXPECT_TRUE(run.prompt.askedPasswd);
  }
}

TEST(CSecTypeSSO, VersionsFromTwoUpUseOneAndZeroIsRefused) {
  // The version travels as one byte, so 255 is the highest the server can announce.
  for (int version : {0, 1, 2, 7, 255}) {
    SCOPED_TRACE(version);
    ssotest::TestPackages packages;
    // With no offers configured, the server's first package name is already empty.
    zortest::ServerConfig config = ssoConfig("RFB 003.008\n", zortest::kSecSSO_128, {});
    config.ssoVersion = static_cast<uint8_t>(version);
    SsoRun run(config, &packages);
    if (version == 0) {
      // Version 0 stops the handshake with an exception, so there is no outcome to wait for.
      EXPECT_EQ("Unsupported SSO version 0", rfbsectest::errorOf([&] { run.client.handshake(); }));
      continue;
    }
    // An empty first name: straight to the prompt, no package made.
    auto auth = run.signOn();
    ASSERT_TRUE(auth.has_value());
    EXPECT_TRUE(auth->flag);
    EXPECT_TRUE(packages.notes.created.empty());
    EXPECT_TRUE(run.prompt.askedUser && run.prompt.askedPasswd);
  }
}

TEST(CSecTypeSSO, APackageThatCannotBeMadeIsRefusedAndTheNextTried) {
  ssotest::TestPackages packages;
  // "Kerberos" cannot be made by these packages and is refused; "Scripted" follows with an empty
  // principal, which must reach the package as null.
  zortest::ServerConfig config = ssoConfig("RFB 004.001\n", zortest::kSecSSOr_128,
                                           {{"Kerberos", ""}, {"Scripted", ""}});
  // The server token arrives in three records.
  config.ssoTokenParts = 3;
  SsoRun run(config, &packages);
  auto auth = run.signOn();
  ASSERT_TRUE(auth.has_value());
  EXPECT_TRUE(auth->flag);
  EXPECT_EQ("scripted", auth->text);
  EXPECT_EQ(1u, auth->value);
  // The notes hold both names because creation is recorded before the unknown one throws.
  EXPECT_EQ((std::vector<std::string>{"Kerberos", "Scripted"}), packages.notes.created);
  EXPECT_EQ(std::vector<std::string>{"(null)"}, packages.notes.targets);
  // One step with the whole token; its empty reply sent nothing.
  EXPECT_EQ(std::vector<size_t>{300}, packages.notes.steps);
  EXPECT_FALSE(run.prompt.askedPasswd);
}

TEST(CSecTypeSSO, ALaterPromptAnswerSendsTheCredentials) {
  ssotest::TestPackages packages;
  SsoRun run(ssoConfig("RFB 003.008\n", zortest::kSecSSO_256, {}), &packages);
  // The prompt now keeps its request open instead of answering inside the call.
  run.prompt.atOnce = false;
  // The loop stops as soon as the prompt is waiting; the test for the closed state keeps a failed
  // connection from being processed for ever.
  while (!run.prompt.pending && run.client.conn.state() != rfb::CConnection::stateClosed)
    run.client.conn.processMsg();
  ASSERT_TRUE(run.prompt.pending);
  // The connection pauses while the prompt is open, and the answer alone releases it.
  EXPECT_EQ(std::vector<bool>{true}, run.client.conn.pauses);
  run.prompt.answer();
  EXPECT_EQ((std::vector<bool>{true, false}), run.client.conn.pauses);
  // signOn() carries on with the handshake from the point where the prompt had stopped it.
  auto auth = run.signOn();
  ASSERT_TRUE(auth.has_value());
  EXPECT_TRUE(auth->flag);
}

TEST(CSecTypeSSOFactory, RegistersTheGroupsFollowsOfferAndNeedsAVerifier) {
  rfbsec::CSecTypeFactoryMgr manager;
  rfbsectest::TestPrompt prompt(true, "pw");
  rfbsectest::TestKeyGetter keys(true);
  rfbsectest::TestVerifier verifier(true);
  ssotest::TestPackages packages;
  // A missing verifier is rejected in the constructor, before there is a factory to use.
  EXPECT_THROW(sso::CSecTypeSSOFactory(&manager, &packages, &prompt, &keys, nullptr),
               rfb::BadIdException);
  sso::CSecTypeSSOFactory factory(&manager, &packages, &prompt, &keys, &verifier);
  std::vector<uint32_t> types;
  manager.listTypes(types);
  // There are two groups of three, the second numbered 120 above the first.
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 14, 131, 132, 134}), types);
  factory.withdraw();
  // Old entries would hide whether withdrawing took the types out, so the list is emptied first.
  types.clear();
  manager.listTypes(types);
  EXPECT_TRUE(types.empty());
  factory.offer();
  manager.listTypes(types);
  EXPECT_EQ(6u, types.size());
}
