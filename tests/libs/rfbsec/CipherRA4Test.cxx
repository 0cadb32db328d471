/*
 * Tests the RA4 key exchange, from the choice of suite to the nonces, mostly through a whole
 * client and a scripted peer. After the selection the client fetches its private key, which may
 * come at once or later; its public key and nonce leave together when both that key and the
 * server's key are there. The other tests cover key sizes, a wrong nonce, messages out of order
 * and destruction while the key request is open.
 */
#include "libs/rfbsec/CipherRA4.h"

#include "libs/rfb/CMsgWriterV4.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "tests/libs/rfb/V5Client.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace rfbtest;

namespace {

  // With keyAtOnce false the private key is held back until keys.answer(), which lets a test act
  // while the exchange waits.
  struct Ra4 : V5Sources, V5Client {
    Ra4(int suite, const char* serverKey, const char* clientKey, bool keyAtOnce = true)
      : V5Sources(clientKey, keyAtOnce), V5Client(suite, serverKey) {}
    rfbsec::CCipherRA4Factory factory{&client.cb.cipherFactories, &idCheck, &keys};
  };

}

TEST(CipherRA4, KeysLeaveWithTheNonceInOneFlush) {
  for (bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce);
    zortest::LogCapture log("CipherRA4");
    Ra4 c(0x0202, zortest::rsaTestKey2048, zortest::rsaTestKey2048, atOnce);
    c.start();
    // Counted before the selection, so the difference covers the whole exchange: exactly one
    // flush, whether the key came at once or late.
    int flushes = c.client.io.out.flushes;
    c.send(21, c.peer.selection(0x0202));
    c.send(23, c.peer.serverKeys());
    if (!atOnce) {
      // The key is still being made: nothing leaves yet.
      EXPECT_TRUE(c.take().empty());
      c.keys.answer();
    }
    EXPECT_EQ(flushes + 1, c.client.io.out.flushes);
    std::vector<Rfb5Peer::Message> m = c.take();
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(23, m[0].type);
    EXPECT_EQ(32, m[0].body[0]);
    c.peer.readClientKeys(m[0].body);
    c.peer.readClientNonce(m[1].body);
    EXPECT_EQ(2048, c.peer.clientKeyBits);
    // The capture is new in each round, so one line per round is expected for either key.
    EXPECT_EQ(1, log.count("Local private key has 2048 bits", 30));
    EXPECT_EQ(1, log.count("Remote public key has 2048 bits", 30));
  }
}

TEST(CipherRA4, KeySizesAndNonceChecks) {
  struct Case {
    int suite;
    const char* serverKey;
    const char* clientKey;
    std::function<void(Ra4&)> script;
    const char* error;
  };
  auto exchange = [](Ra4& c) { c.ra4Exchange(); };
  // Follows the exchange by hand up to the nonce. The peer reads the client's public key before it
  // makes its own nonce, which here has 16 bytes and is too short for the suite.
  auto shortNonce = [](Ra4& c) {
    c.start();
    c.send(21, c.peer.selection(c.peer.suite()));
    c.send(23, c.peer.serverKeys());
    std::vector<Rfb5Peer::Message> m = c.take();
    c.peer.readClientKeys(m.at(0).body);
    c.send(23, c.peer.serverNonce(16));
  };
  // The same 1024-bit server key is refused under 0x0303 and accepted under 0x0202. An empty error
  // means that the exchange went through.
  const Case cases[] = {
    {0x0303, zortest::rsaTestKey1024, zortest::rsaTestKey2048, exchange,
     "RFB protocol error: illegal key size"},
    {0x0202, zortest::rsaTestKey1024, zortest::rsaTestKey2048, exchange, ""},
    {0x0303, zortest::rsaTestKey2048, zortest::rsaTestKey2048, shortNonce,
     "RFB protocol error: Remote nonce size incorrect"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.error);
    Ra4 c(k.suite, k.serverKey, k.clientKey);
    EXPECT_EQ(k.error, errorOf([&] { k.script(c); }));
  }
}

TEST(CipherRA4, ASmallLocalKeySendsNothing) {
  // The local key is measured as soon as the selection brings it in, so the failure comes before
  // any part of the exchange is written.
  Ra4 c(0x0303, zortest::rsaTestKey2048, zortest::rsaTestKey1024);
  c.start();
  EXPECT_EQ("RSA key size of 1024 bits does not meet the 2048 bits required for RA4_256",
            errorOf([&] { c.send(21, c.peer.selection(0x0303)); }));
  EXPECT_TRUE(c.client.io.takeOutput().empty());
}

TEST(CipherRA4, ANonceBeforeTheKeyIsRefused) {
  Ra4 c(0x0202, zortest::rsaTestKey2048, zortest::rsaTestKey2048, false);
  c.start();
  c.send(21, c.peer.selection(0x0202));
  c.send(23, c.peer.serverKeys());
  // The client's key is still held back, so the server can't yet have sealed a nonce for it. The
  // message is refused for its order, before its content matters.
  EXPECT_EQ("RFB protocol error: Public key not yet sent",
            errorOf([&] { c.send(23, Bytes{1, 0}); }));
}

TEST(CipherRA4, APendingKeyRequestIsCancelled) {
  TestKeyGetter keys(false);
  {
    zortest::MemIo io;
    RecordingCallback cb;
    PausableConnection conn(&cb);
    conn.ioConnected(&io);
    // Declared after the connection and so destroyed before it, with the key request still open;
    // the destructor has to withdraw the callback.
    rfbsec::CipherRA4 exchange(0x0202, &conn, &keys);
    rfb::CMsgWriterV4 writer(&conn, &io.out);
    exchange.start(&writer);
    EXPECT_EQ(1, keys.asked);
  }
  EXPECT_EQ(1, keys.cancels);
  EXPECT_EQ(nullptr, keys.pending);
}
