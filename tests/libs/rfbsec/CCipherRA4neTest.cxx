/*
 * Tests suite 0x0204, which shares the RA4 key exchange but reports no encryption. The server may
 * ask for another level, and whether that is accepted depends on the level and on whether
 * authentication is over.
 */
#include "libs/rfbsec/CCipherRA4ne.h"

#include "libs/rfb/CipherSuites.h"
#include "tests/libs/rfb/V5Client.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  struct Ra4ne : V5Sources, V5Client {
    Ra4ne() : V5Client(0x0204) {}
    rfbsec::CCipherRA4neFactory factory{&client.cb.cipherFactories, &idCheck, &keys};
  };

}

TEST(CCipherRA4ne, ReportsNoEncryption) {
  Ra4ne c;
  c.ra4Exchange();
  EXPECT_FALSE(c.client.conn.security()->isEncrypted());
  EXPECT_EQ(0, c.client.conn.security()->keyBits());
  EXPECT_STREQ(rfb::cipherSuiteEncryptionText(0x0204), c.client.conn.security()->encryptionText());
}

TEST(CCipherRA4ne, LevelsTheServerMayAskFor) {
  struct Case {
    int level;
    bool authenticated;
    const char* error;
  };
  const Case cases[] = {
    {2, false, "RFB protocol error: cannot drop encryption yet"},
    {3, false, "RFB protocol error: invalid level"},
    {3, true, "RFB protocol error: invalid level"},
    {1, false, ""},
    {2, true, ""},
  };
  // Each case needs a new client, as a level change or an error would carry over. Level 2 is
  // refused straight after the key exchange but accepted once toNormal has finished
  // authentication.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    Ra4ne c;
    c.ra4Exchange();
    if (k.authenticated) c.toNormal();
    EXPECT_EQ(k.error, errorOf([&] { c.client.feed(c.peer.levelChange(k.level)); }));
  }
}
