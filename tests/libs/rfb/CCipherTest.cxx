/*
 * Exercises CCipher apart from any handshake: a small subclass supplies the protocol object and
 * counts newKeys calls, while the suite number drives the descriptive getters. Once handshake data
 * and a shared secret are in place, keysEstablished writes two framed messages to the output
 * stream, calls newKeys and reports cipherReady to the protocol object. The last test reads those
 * frames back from the same buffer.
 */
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/rfb/CCipher.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/SuiteParamList.h"
#include "tests/libs/rfb/StandInProto.h"
#include "tests/libs/rfb/TestClient.h"

#include <gtest/gtest.h>

namespace {

  class TestCipher : public rfb::CCipher {
  public:
    TestCipher(int suite, rfb::CConnection* conn, rfb::CProto* standIn)
      : CCipher(suite, conn, nullptr), standIn(standIn) {}
    bool processMsg() override { return true; }
    rfb::CProto* proto() override { return standIn; }
    void newKeys() override { newKeysCalls++; }

    rfb::CProto* standIn;
    int newKeysCalls = 0;
  };

  // Member order matters: conn takes the address of cb, and proto those of conn, in and out, so
  // proto is built last and destroyed first.
  struct Fixture {
    Fixture() : conn(&cb), in(nullptr, 0), proto(&conn, &in, &out) {}
    rfbtest::RecordingCallback cb;
    rfb::CConnection conn;
    rdr::MemInStream in;
    rdr::MemOutStream out;
    rfbtest::StandInProto proto;
  };

}

TEST(CCipher, DescribesItsSuite) {
  Fixture f;
  const struct { int suite; bool encrypted; int bits; } cases[] = {
    {0x0204, false, 0}, {0x0303, true, 256}, {0x0202, true, 128}};
  for (const auto& c : cases) {
    TestCipher cipher(c.suite, &f.conn, &f.proto);
    EXPECT_EQ(c.suite, cipher.id());
    EXPECT_EQ(c.encrypted, cipher.isEncrypted()) << std::hex << c.suite;
    EXPECT_EQ(c.bits, cipher.keyBits());
    EXPECT_STREQ(rfb::cipherSuiteName(c.suite), cipher.name());
    EXPECT_STREQ(rfb::cipherSuiteEncryptionText(c.suite), cipher.encryptionText());
    EXPECT_EQ(0u, cipher.peerIdentity().length);
  }
}

TEST(CCipher, OnlyTheCurrentLevelIsDefined) {
  Fixture f;
  TestCipher cipher(0x0202, &f.conn, &f.proto);
  // Outside the try block, so an exception here fails the test.
  cipher.setLevel(1);
  try {
    cipher.setLevel(2);
    FAIL() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("RFB protocol error: level not defined", e.str());
  }
}

TEST(CCipher, EstablishedKeysAreAnnouncedProvedAndReported) {
  Fixture f;
  TestCipher cipher(0x0202, &f.conn, &f.proto);
  uint8_t clientRandom[32] = {1}, serverRandom[32] = {2}, transcript[10] = {3}, secret[32] = {4};
  rfb::SuiteParamList params;
  cipher.setHandshakeData(32, clientRandom, 32, serverRandom, params, sizeof(transcript), transcript);
  cipher.cipherCore().establishSharedSecret(sizeof(secret), secret, 0, nullptr);
  cipher.keysEstablished();

  EXPECT_EQ(1, cipher.newKeysCalls);
  EXPECT_EQ(std::vector<std::string>{"cipherReady"}, f.proto.reports);
  // Two framed messages of type 22: [0, 0, 1] and the 33-byte digest.
  rdr::MemInStream wire(f.out.data(), static_cast<size_t>(f.out.length()));
  const size_t bodies[] = {3, 33};
  for (size_t body : bodies) {
    // The length counts the two type bytes as well as the body and has the top bit set: 0x8005 for
    // the 3-byte body, 0x8023 for the 33-byte one.
    EXPECT_EQ(0x8000 | (2 + body), wire.readU16());
    EXPECT_EQ(22, wire.readU16());
    wire.skip(body);
  }
  EXPECT_TRUE(wire.atEnd());
}
