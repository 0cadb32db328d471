/*
 * Tests the RA4 suites 0x0202 and 0x0303 on a client that has gone through the whole key exchange
 * with the scripted peer. It checks what the cipher reports about itself, its refusal of a level
 * change and the factory's demand for an identity check.
 */
#include "libs/rfbsec/CCipherRA4.h"

#include "libs/rfb/SecVerifier.h"
#include "tests/libs/rfb/V5Client.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  struct Ra4 : V5Sources, V5Client {
    explicit Ra4(int suite) : V5Client(suite) {}
    rfbsec::CCipherRA4Factory factory{&client.cb.cipherFactories, &idCheck, &keys};
  };

}

TEST(CCipherRA4, ReportsTheSuiteAndTheServersKey) {
  for (int suite : {0x0202, 0x0303}) {
    Ra4 c(suite);
    c.ra4Exchange();
    rfb::CSecurity* security = c.client.conn.security();
    EXPECT_TRUE(security->isEncrypted());
    EXPECT_EQ(suite == 0x0303 ? 256 : 128, security->keyBits());
    // The identity is the server's key in its fixed-width form.
    rfb::ByteRange id = security->peerIdentity();
    Bytes key = fromHex(zortest::rsaTestKey2048);
    // The identity is 4 bytes and two fields of 256, the size of a 2048-bit number: 516 in all.
    // The test key goes on after that, so just its beginning is compared.
    ASSERT_EQ(4u + 2 * 256, id.length);
    EXPECT_EQ(Bytes(key.begin(), key.begin() + 4 + 2 * 256), Bytes(id.bytes, id.bytes + id.length));
  }
}

TEST(CCipherRA4, TheServerMayNotChangeTheLevel) {
  Ra4 c(0x0202);
  c.ra4Exchange();
  EXPECT_EQ("RFB protocol error: level not defined",
            errorOf([&] { c.client.feed(c.peer.levelChange(2)); }));
}

TEST(CCipherRA4, FactoriesRegisterTheirSuitesAndRefuseAMissingIdentityCheck) {
  rfbsec::CCipherFactoryMgr mgr;
  TestKeyGetter keys(true);
  {
    rfbsec::CCipherRA4Factory factory(&mgr, nullptr, &keys);
    try {
      mgr.create(0x0303, nullptr);
      FAIL() << "created without an identity check";
    } catch (rfb::BadIdException& e) {
      EXPECT_STREQ("BadId", e.typeName());
    }
  }
  // The factory's scope has ended, so its suites are unknown again; 514 is 0x0202.
  EXPECT_STREQ("Cipher suite 514 not supported", errorOf([&] { mgr.create(0x0202, nullptr); }).c_str());
}
