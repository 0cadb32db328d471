/*
 * Runs the RA2 security types end to end against a loopback server. A ServerConfig fixes the
 * version, the type and any misbehaviour; the client then does a real handshake, and the messages
 * the server recorded are compared with the state of the connection. Failure cases compare the
 * text of the exception that leaves handshake. The last test needs no server and looks at
 * registration alone.
 */
#include "libs/rfbsec/CSecTypeRA2.h"

#include "libs/rfb/SecTypes.h"
#include "tests/libs/rfbsec/SecLoopback.h"

#include <gtest/gtest.h>

using zortest::ClientMessage;
using Kind = zortest::ClientMessage::Kind;

namespace {

  using rfbsectest::secConfig;

  // The base is built before the factory, so the client, prompt, keys and verifier exist when
  // their addresses are taken. The factory is also destroyed first, before the manager it
  // registered with.
  struct Ra2Run : rfbsectest::SecLoopback {
    explicit Ra2Run(zortest::ServerConfig config)
      : SecLoopback(std::move(config)),
        factory(&client.cb.secTypeFactories, &prompt, &keys, &verifier) {}
    rfbsec::CSecTypeRA2Factory factory;
  };

  TEST(CSecTypeRA2Loopback, EveryNumberToNormalMessages) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      for (uint8_t type : {zortest::kSecRA2_128, zortest::kSecRA2_256, zortest::kSecRA2r_128,
                           zortest::kSecRA2r_256, zortest::kSecRA2ne_128, zortest::kSecRA2ne_256}) {
        SCOPED_TRACE(std::string(version) + " type " + std::to_string(type));
        Ra2Run run(secConfig(version, type));
        // Taken before the handshake, because a type that encrypts the session puts its own
        // streams in their place; the comparisons below need the originals.
        rdr::InStream* plainIn = run.client.conn.getInStream();
        rdr::OutStream* plainOut = run.client.conn.getOutStream();
        ASSERT_TRUE(run.client.handshake()) << run.client.conn.closeReason().message;
        ASSERT_TRUE(run.server.waitForSession());
        auto auth = run.server.waitFor(zortest::is(Kind::AuthResponse));
        ASSERT_TRUE(auth.has_value());
        EXPECT_TRUE(auth->flag);
        EXPECT_EQ(1, run.verifier.asked);
        rfb::Security* sec = run.client.conn.security();
        ASSERT_EQ(type, sec->id());
        // 260 bytes: four, then two numbers of 128 bytes each, the length of a 1024-bit modulus.
        EXPECT_EQ(4u + 2 * 128, sec->peerIdentity().length);
        // The two ne types must be back on the original streams in both directions after
        // authentication, while the other four must still be on their own.
        bool plain = type == zortest::kSecRA2ne_128 || type == zortest::kSecRA2ne_256;
        EXPECT_EQ(plain, run.client.conn.getInStream() == plainIn);
        EXPECT_EQ(plain, run.client.conn.getOutStream() == plainOut);
        run.server.sendBell();
        // The bell arrives after the handshake, so it shows that reading still works on whichever
        // streams are now in place.
        ASSERT_TRUE(run.client.runUntil("bell"));
        // ClientInit came through the client's records too.
        EXPECT_TRUE(run.server.waitFor(zortest::is(Kind::ClientInit)).has_value());
      }
    }
  }

  TEST(CSecTypeRA2Loopback, NoCredentialsAskedWritesNone) {
    for (uint8_t type : {zortest::kSecRA2_128, zortest::kSecRA2r_128}) {
      SCOPED_TRACE(type);
      zortest::ServerConfig config = secConfig("RFB 003.008\n", type);
      config.credentialRequest = 0;
      Ra2Run run(config);
      ASSERT_TRUE(run.client.handshake()) << run.client.conn.closeReason().message;
      auto auth = run.server.waitFor(zortest::is(Kind::AuthResponse));
      ASSERT_TRUE(auth.has_value());
      EXPECT_TRUE(auth->text.empty());
      // TestPrompt starts with these values; a request for a password would have set askedPasswd.
      EXPECT_TRUE(run.prompt.askedUser); // untouched: never asked
      EXPECT_FALSE(run.prompt.askedPasswd);
      EXPECT_TRUE(run.client.conn.security()->isEncrypted());
    }
  }

  TEST(CSecTypeRA2Loopback, BadServerNonceFailsAtKeyConfirmation) {
    zortest::ServerConfig config = secConfig("RFB 003.008\n", zortest::kSecRA2_128);
    config.badServerNonce = true;
    Ra2Run run(config);
    EXPECT_EQ("RFB protocol error: Session key mismatch",
              rfbsectest::errorOf([&] { run.client.handshake(); }));
    // The identity check comes after key confirmation, so a mismatch ends the handshake before the
    // user could be asked about the server.
    EXPECT_EQ(0, run.verifier.asked);
  }

  // The new keys hold from the next record on, so bytes after the nonce in
  // its own record would be read under keys the server no longer uses.
  TEST(CSecTypeRA2Loopback, DataAfterTheNewNonceInItsRecordIsRefused) {
    struct Case {
      uint8_t type;
      zortest::Bytes trailing;
    } cases[] = {
      {zortest::kSecRA2r_128, zortest::Bytes{0}},
      {zortest::kSecRA2r_256, zortest::Bytes(40, 0x5a)},
    };
    // A single extra byte is refused just as forty are, so the nonce has to end its record
    // exactly.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.type);
      zortest::ServerConfig config = secConfig("RFB 003.008\n", c.type);
      config.afterNewNonce = c.trailing;
      Ra2Run run(config);
      EXPECT_EQ("RFB protocol error: data after the new nonce in its record",
                rfbsectest::errorOf([&] { run.client.handshake(); }));
    }
  }

  TEST(CSecTypeRA2Factory, RegistersTheGroupsAndNeedsAVerifier) {
    rfbsec::CSecTypeFactoryMgr manager;
    rfbsectest::TestPrompt prompt(true, "pw");
    rfbsectest::TestKeyGetter keys(true);
    rfbsectest::TestVerifier verifier(true);
    // A missing verifier is refused when the factory is built, not later in the middle of a
    // handshake.
    EXPECT_THROW(rfbsec::CSecTypeRA2Factory(&manager, &prompt, &keys, nullptr),
                 rfb::BadIdException);
    rfbsec::CSecTypeRA2Factory factory(&manager, &prompt, &keys, &verifier);
    std::vector<uint32_t> types;
    manager.listTypes(types);
    // One factory enters six numbers, as many as the loopback test goes through.
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 13, 129, 130, 133}), types);
  }

}
