/*
 * Drives the client side of the RA2 key exchange over an in-memory connection with no server
 * behind it: a test feeds the server's bytes, calls run() and looks at what came out. The key
 * getter answers inside the call or holds the request until answer(), which gives both orders in
 * which the two public keys can meet.
 */
#include "libs/rfbsec/SecTypeRA2.h"

#include "libs/rfb/SecTypes.h"
#include "tests/libs/rfbsec/MemConnection.h"

#include <gtest/gtest.h>

using namespace rfbsectest;

namespace {

  // Message 1: the public half of the 1024-bit test key.
  Bytes serverKeyMessage() {
    // Four length bytes, then modulus and exponent of 128 bytes each, 260 in all; the rest of the
    // key is left off.
    std::string key = rsatest::fromHex(zortest::rsaTestKey1024);
    return Bytes(key.begin(), key.begin() + 4 + 2 * 128);
  }

  const size_t clientKeyLength = 4 + 2 * 256; // message 2
  // Two length bytes, then one RSA block as long as the server's modulus: 130 bytes for a 1024-bit
  // key.
  const size_t nonceLength = 2 + 128;         // message 3 under the server's key

  TEST(SecTypeRA2, KeyAnsweredInsideTheCallGoesOutBeforeTheServerKey) {
    MemConnection conn;
    TestKeyGetter keys(true);
    TestVerifier verifier(true);
    rfbsec::SecTypeRA2 ra2(rfb::secTypeRA2_128, &conn, &keys, &verifier);
    EXPECT_FALSE(ra2.run());
    Bytes sent = conn.output();
    ASSERT_EQ(clientKeyLength, sent.size());
    // The key opens with its bit count, high byte first: 0x0800 is 2048.
    EXPECT_EQ(Bytes({0, 0, 8, 0}), Bytes(sent.begin(), sent.begin() + 4));
    conn.feed(serverKeyMessage());
    EXPECT_FALSE(ra2.run());
    EXPECT_EQ(nonceLength, conn.output().size());
  }

  TEST(SecTypeRA2, KeyAnsweredLaterSendsKeyAndNonceTogether) {
    MemConnection conn;
    TestKeyGetter keys(false);
    TestVerifier verifier(true);
    rfbsec::SecTypeRA2 ra2(rfb::secTypeRA2_256, &conn, &keys, &verifier);
    conn.feed(serverKeyMessage());
    EXPECT_FALSE(ra2.run());
    // The server's key alone draws no output. answer() then sends both messages, 516 + 130 bytes,
    // without another run().
    EXPECT_TRUE(conn.output().empty());
    keys.answer();
    EXPECT_EQ(clientKeyLength + nonceLength, conn.output().size());
  }

  TEST(SecTypeRA2, ServerKeyLengths) {
    struct Case {
      const char* name;
      Bytes key;
      const char* error;
    } cases[] = {
      {"no key", {0xff, 0xff, 0xff, 0xff}, "RFB protocol error: illegal key length"},
      {"511 bits declared 512", {}, "RFB protocol error: illegal key length"},
      {"512 bits", {}, nullptr},
      {"256 bits declared", {0, 0, 1, 0}, "Unsupported RSA key length"},
    };
    // The modulus's top byte sets its real length: 0x7f leaves the highest bit clear, so 511 bits,
    // and 0x80 gives the 512 that both keys declare.
    for (int top : {0x7f, 0x80}) {
      Bytes& key = cases[top == 0x7f ? 1 : 2].key;
      key = {0, 0, 2, 0, static_cast<uint8_t>(top)};
      key.resize(4 + 64, 0x35);
      key.resize(4 + 128, 0);
      key.back() = 3;
    }
    cases[3].key.resize(4 + 64, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      MemConnection conn;
      TestKeyGetter keys(true);
      TestVerifier verifier(true);
      rfbsec::SecTypeRA2 ra2(rfb::secTypeRA2_128, &conn, &keys, &verifier);
      conn.feed(c.key);
      if (!c.error) {
        EXPECT_FALSE(ra2.run());
        // A 64-byte modulus shrinks the nonce message to 2 + 64 bytes.
        EXPECT_EQ(clientKeyLength + 2 + 64, conn.output().size());
        continue;
      }
      EXPECT_EQ(c.error, errorOf([&] { ra2.run(); }));
    }
  }

  TEST(SecTypeRA2, ServerNonceBeforeTheClientKeyIsRefused) {
    MemConnection conn;
    TestKeyGetter keys(false);
    TestVerifier verifier(true);
    rfbsec::SecTypeRA2 ra2(rfb::secTypeRA2_128, &conn, &keys, &verifier);
    Bytes early = serverKeyMessage();
    // Bytes behind the key start the next message while the key request is still open.
    early.insert(early.end(), {0, 1, 0});
    conn.feed(early);
    EXPECT_EQ("RFB protocol error: Public key not yet sent", errorOf([&] { ra2.run(); }));
  }

  TEST(SecTypeRA2, PendingKeyRequestIsCancelled) {
    MemConnection conn;
    TestKeyGetter keys(false);
    TestVerifier verifier(true);
    {
      rfbsec::SecTypeRA2 ra2(rfb::secTypeRA2_128, &conn, &keys, &verifier);
      ra2.run();
      ASSERT_NE(nullptr, keys.pending);
    }
    // The getter outlives the exchange, so a request left in it would point to a destroyed object.
    EXPECT_EQ(nullptr, keys.pending);
    EXPECT_EQ(1, keys.cancels);
  }

}
