/*
 * Exercises the S3 security types, which take an id and a shared secret from a binary parameter.
 * The parameter is read at two points: the factory registers its numbers only if a value is set,
 * and the security type parses the value when it is created. A value must therefore be in place
 * before the factory is built and stay there through the handshake. The loopback tests give the
 * server the same id and secret, then check success, refusal and a wrong proof.
 */
#include "libs/rfbsec/CSecTypeS3.h"

#include "tests/libs/rfbsec/SecLoopback.h"

#include <gtest/gtest.h>

using namespace rfbsectest;
using Kind = zortest::ClientMessage::Kind;

namespace {

  // Sets the S3 parameter for the life of the object and clears it afterwards, so that a later
  // test starts without a value.
  struct S3Value : ParamValue {
    explicit S3Value(const Bytes& value) : ParamValue(rfbsec::s3, value) {}
  };

  const Bytes id = {'s', 'e', 's', 's', 'i', 'o', 'n'};
  // The zero byte inside is deliberate test data: handled as a C string, the secret would shrink
  // from eight bytes to six.
  const Bytes secret = {'s', 'h', 'a', 'r', 'e', 'd', 0, 1};

  // Each part is one length byte and its bytes, so a part can't exceed 255. With the constants
  // above: 1 + 7 + 1 + 8 = 17 bytes.
  Bytes s3Value(const Bytes& id, const Bytes& secret) {
    return zortest::WireWriter().u8(static_cast<unsigned>(id.size())).bytes(id)
      .u8(static_cast<unsigned>(secret.size())).bytes(secret).take();
  }

  TEST(CSecTypeS3Factory, RegistersOnlyWithAValueAndNeedsAVerifier) {
    TestVerifier verifier(true);
    std::vector<uint32_t> types;
    {
      rfbsec::CSecTypeFactoryMgr manager;
      rfbsec::CSecTypeS3Factory factory(&manager, &verifier);
      manager.listTypes(types);
      // The list is reused below. Since listTypes appends, it has to be empty here for the later
      // result to be just 3 and 4.
      EXPECT_TRUE(types.empty());
    }
    S3Value value(s3Value(id, secret));
    rfbsec::CSecTypeFactoryMgr manager;
    EXPECT_THROW(rfbsec::CSecTypeS3Factory(&manager, nullptr), rfb::BadIdException);
    rfbsec::CSecTypeS3Factory factory(&manager, &verifier);
    manager.listTypes(types);
    EXPECT_EQ((std::vector<uint32_t>{3, 4}), types);
  }

  TEST(CSecTypeS3, ValuesCheckedAtCreation) {
    // Two empty parts are valid. The failing values have one byte too many, a length of 3 with two
    // bytes behind it, and not even a first length byte.
    struct Case {
      Bytes value;
      const char* error;
    } cases[] = {
      {{0, 0}, nullptr},
      {s3Value(id, secret), nullptr},
      {zortest::WireWriter(s3Value(id, secret)).u8(0).take(), "S3 data is invalid: extra data"},
      {{3, 'a', 'b'}, "S3 data is invalid: "},
      {{}, "S3 data is invalid: "},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(zortest::hexText(c.value));
      S3Value value(c.value);
      MemConnection conn;
      TestVerifier verifier(true);
      std::string error = errorOf([&] { rfbsec::CSecTypeS3 s3(3, &conn, &verifier); });
      if (!c.error)
        EXPECT_EQ("accepted", error);
      else
        EXPECT_EQ(0u, error.rfind(c.error, 0)) << error;
    }
  }

  TEST(CSecTypeS3Loopback, BothNumbersToNormalMessages) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      for (uint8_t type : {zortest::kSecS3, zortest::kSecS3ne}) {
        SCOPED_TRACE(std::string(version) + " type " + std::to_string(type));
        // Has to come before the factory, which would otherwise register nothing and leave the
        // client without the type.
        S3Value value(s3Value(id, secret));
        zortest::ServerConfig config = secConfig(version, type);
        config.s3Id = id;
        config.s3Secret = secret;
        SecLoopback run(config);
        rfbsec::CSecTypeS3Factory factory(&run.client.cb.secTypeFactories, &run.verifier);
        rdr::InStream* plainIn = run.client.conn.getInStream();
        ASSERT_TRUE(run.client.handshake()) << run.client.conn.closeReason().message;
        auto auth = run.server.waitFor(zortest::is(Kind::AuthResponse));
        ASSERT_TRUE(auth.has_value());
        EXPECT_TRUE(auth->flag);
        EXPECT_EQ(1, run.verifier.asked);
        EXPECT_EQ(4u + 2 * 128, run.client.conn.security()->peerIdentity().length);
        // The ne number returns to the plain input stream after authentication; the other one
        // keeps its own.
        EXPECT_EQ(type == zortest::kSecS3ne, run.client.conn.getInStream() == plainIn);
        run.server.sendBell();
        ASSERT_TRUE(run.client.runUntil("bell"));
      }
    }
  }

  TEST(CSecTypeS3Loopback, ServerRefusalsAndBadProof) {
    struct Case {
      uint8_t status;
      bool badProof;
      const char* error;
    } cases[] = {
      {1, false, "Session refused by server"},
      {0, true, "Bad server response to S3 challenge"},
    };
    // The first server refuses by status; the second accepts but proves the secret wrongly. Both
    // must fail before the verifier is asked.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.error);
      S3Value value(s3Value(id, secret));
      zortest::ServerConfig config = secConfig("RFB 003.008\n", zortest::kSecS3);
      config.s3Id = id;
      config.s3Secret = secret;
      config.s3Status = c.status;
      config.s3BadProof = c.badProof;
      SecLoopback run(config);
      rfbsec::CSecTypeS3Factory factory(&run.client.cb.secTypeFactories, &run.verifier);
      EXPECT_EQ(c.error, errorOf([&] { run.client.handshake(); }));
      EXPECT_EQ(0, run.verifier.asked);
    }
  }

  TEST(CSecTypeS3, KeyAndChallengeInPiecesGiveTheKeyOnce) {
    S3Value value(s3Value(id, secret));
    MemConnection conn;
    TestVerifier verifier(false);
    rfbsec::CSecTypeS3 s3(3, &conn, &verifier);
    std::string key = rsatest::fromHex(zortest::rsaTestKey1024);
    // The front of the test key is its public part, 4 + 2 * 128 = 260 bytes. Ten challenge bytes
    // go with it, and ten more follow after the first call.
    Bytes first(key.begin(), key.begin() + 4 + 2 * 128);
    first.insert(first.end(), 10, 7);
    conn.feed(first);
    EXPECT_EQ("accepted", errorOf([&] { EXPECT_FALSE(s3.processMsg()); }));
    conn.feed(Bytes(10, 7));
    EXPECT_EQ("accepted", errorOf([&] { EXPECT_FALSE(s3.processMsg()); }));
    EXPECT_EQ(4u + 2 * 128, s3.peerIdentity().length);
    // Output is collected once for both calls: 130 bytes is one reply, while a reply repeated on
    // the second call would give 260.
    EXPECT_EQ(2u + 128, conn.output().size());
  }

}
