/*
 * Tests the Ard security type, a Diffie-Hellman exchange that protects the user name and password.
 * The first tests feed server parameters from memory and look at the refusals and at an open
 * prompt. The loopback test runs the full handshake against the scripted server and checks what
 * arrives there.
 */
#include "libs/rfbsec/CSecTypeArd.h"

#include "tests/libs/rfbsec/SecLoopback.h"

#include <mbedtls/dhm.h>

#include <gtest/gtest.h>

using namespace rfbsectest;
using Kind = zortest::ClientMessage::Kind;

namespace {

  // Generator 2, a 2048-bit safe prime and a server value.
  Bytes parameters() {
    static const unsigned char prime[] = MBEDTLS_DHM_RFC3526_MODP_2048_P_BIN;
    // The server value is as long as the prime, 256 bytes with the most significant first, and so
    // equals 5.
    Bytes value(sizeof(prime), 0);
    value.back() = 5;
    return zortest::WireWriter().u16(2).u16(sizeof(prime)).bytes(prime, sizeof(prime))
      .bytes(value).take();
  }

  TEST(CSecTypeArd, KeyLengthsRefused) {
    struct Case {
      Bytes input;
      const char* error;
    } cases[] = {
      {{0, 2, 2, 0}, "RFB protocol error: key length too large"},
      {{0, 2, 0, 0}, "Unsupported DH key length"},
      {zortest::WireWriter().u16(2).u16(95).bytes(Bytes(190, 0xff)).take(),
       "Unsupported DH key length"},
    };
    // The lengths are 512, 0 and 95. The first two are refused from the 4 header bytes alone. For
    // 95 both numbers are supplied, 2 x 95 = 190 bytes, so the error comes from the length and not
    // from a shortage of data.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.error);
      MemConnection conn;
      TestVerifier verifier(true);
      TestPrompt prompt(true, "pw");
      rfbsec::CSecTypeArd ard(&conn, &prompt, &verifier);
      conn.feed(c.input);
      EXPECT_EQ(c.error, errorOf([&] { ard.processMsg(); }));
    }
  }

  TEST(CSecTypeArd, DataWhileThePasswordWindowIsOpen) {
    MemConnection conn;
    TestVerifier verifier(true);
    TestPrompt prompt(false, "pw");
    rfbsec::CSecTypeArd ard(&conn, &prompt, &verifier);
    conn.feed(parameters());
    EXPECT_FALSE(ard.processMsg());
    ASSERT_NE(nullptr, prompt.pending);
    EXPECT_TRUE(prompt.askedUser);
    EXPECT_TRUE(prompt.askedPasswd);
    // The exchange waits for the user, so even one more byte from the server is an error.
    conn.feed({0});
    EXPECT_EQ("RFB protocol error: Unexpected data", errorOf([&] { ard.processMsg(); }));
  }

  TEST(CSecTypeArdLoopback, CredentialsReachTheServer) {
    struct Case {
      const char* version;
      std::string user, passwd, seenUser;
    } cases[] = {
      {"RFB 003.008\n", "user", "secret", "user"},
      {"RFB 004.001\n", "user", "secret", "user"},
      {"RFB 003.008\n", std::string(70, 'u'), "", std::string(63, 'u')},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.version + c.user);
      zortest::ServerConfig config = secConfig(c.version, zortest::kSecArd);
      // The server expects the name as it arrives: 70 characters are cut to 63, which leaves room
      // for a zero in a 64-byte field.
      config.user = c.seenUser;
      config.password = c.passwd;
      SecLoopback run(config);
      run.prompt.user = c.user;
      run.prompt.passwd = c.passwd;
      // Declared after run, the factory is destroyed while the manager it registered with still
      // exists.
      rfbsec::CSecTypeArdFactory factory(&run.client.cb.secTypeFactories, &run.prompt,
                                         &run.verifier);
      ASSERT_TRUE(run.client.handshake()) << run.client.conn.closeReason().message;
      auto auth = run.server.waitFor(zortest::is(Kind::AuthResponse));
      ASSERT_TRUE(auth.has_value());
      EXPECT_EQ(c.seenUser, auth->text);
      EXPECT_TRUE(auth->flag);
      EXPECT_FALSE(run.client.conn.security()->isEncrypted());
      // The connection itself stays unencrypted after the login. A bell that arrives shows that
      // both sides still agree on where the next message starts.
      run.server.sendBell();
      ASSERT_TRUE(run.client.runUntil("bell"));
    }
  }

}
