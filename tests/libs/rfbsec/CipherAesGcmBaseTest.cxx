/*
 * Checks the record layer beneath the RA4 and RA4ne ciphers against a test peer that verifies what
 * the client sends. One test renegotiates while a message is still waiting in an open record; the
 * other moves between AES-GCM and HMAC-SHA1 records, in both directions. The peer's digest counts
 * and levels show whether both ends changed keys at the same point.
 */
#include "libs/rfbsec/CipherAesGcmBase.h"

#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/CProto.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherRA4ne.h"
#include "tests/libs/rfb/V5Client.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  // The factory is a member, so it is built after both bases, whose registry, identity check and
  // keys it points to.
  template <class Factory> struct Suite : V5Sources, V5Client {
    explicit Suite(int suite) : V5Client(suite) {}
    Factory factory{&client.cb.cipherFactories, &idCheck, &keys};
    // The cast is unchecked: call this only after the exchange has installed a cipher. It is used
    // for the RA4ne factory too, whose cipher must therefore derive from CCipherRA4.
    rfbsec::CipherAesGcmBase* layer() {
      return static_cast<rfbsec::CCipherRA4*>(client.conn.security())->recordLayer();
    }
    rfb::CipherCore& core() {
      return static_cast<rfb::CCipher*>(client.conn.security())->cipherCore();
    }
  };

}

TEST(CipherAesGcmBase, ARenegotiationSealsThePartialRecordUnderTheOldKey) {
  for (int suite : {0x0202, 0x0303}) {
    SCOPED_TRACE(suite);
    Suite<rfbsec::CCipherRA4Factory> c(suite);
    c.ra4Exchange();
    EXPECT_EQ(rfbsec::CipherAesGcmBase::aesGcm, c.layer()->outKind());
    EXPECT_EQ(rfbsec::CipherAesGcmBase::aesGcm, c.layer()->inKind());

    // A message waits in the open record when the server renegotiates.
    rfb::CMsgWriter* w = c.client.conn.proto()->writer();
    w->startMsg(7);
    w->outStream()->writeU16(0);
    // Passing false ends the message without sending the record, as the empty take confirms.
    w->endMsg(false);
    EXPECT_TRUE(c.take().empty());
    // The renegotiation pushes the waiting message out first, as m[0]. Sealed after the key
    // change, it would be unreadable to a peer still expecting the old key.
    c.client.feed(c.peer.renegotiate(Bytes(32, 0x42)));
    std::vector<Rfb5Peer::Message> m = c.take();
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ(7, m[0].type);
    EXPECT_EQ(35u, m[1].body.size());
    EXPECT_EQ(2, c.peer.goodDigests);
    EXPECT_EQ(0, c.peer.badDigests);

    c.client.feed(c.peer.switchKeys());
    c.toNormal();
    EXPECT_EQ(rfb::CConnection::stateNormal, c.client.conn.state());
  }
}

TEST(CipherAesGcmBase, RA4neDropsToHmacRecordsAfterAuthentication) {
  Suite<rfbsec::CCipherRA4neFactory> c(0x0204);
  c.ra4Exchange();
  EXPECT_EQ(rfbsec::CipherAesGcmBase::aesGcm, c.layer()->outKind());
  c.toNormal();
  // Authentication itself ran in AES-GCM; the change comes with the move to normal messages.
  EXPECT_EQ(rfbsec::CipherAesGcmBase::hmacSha1, c.layer()->outKind());
  EXPECT_EQ(2, c.peer.inLevel);
  ASSERT_FALSE(c.peer.recordTags.empty());
  // An HMAC-SHA1 tag is 20 bytes long.
  EXPECT_EQ(20u, c.peer.recordTags.back());
  EXPECT_EQ(c.peer.goodDigests, 2);

  // Levels 1, 2, 1, 2 each way: one stream of the current level remains,
  // keyed with the newest material.
  for (int level : {1, 2, 1, 2}) {
    c.core().changeOutgoingLevel(level);
    // The change takes effect for the peer once the record is out, so it is flushed and taken
    // before the peer's level is compared.
    c.client.conn.proto()->writer()->outStream()->flush();
    c.take();
    EXPECT_EQ(level, c.peer.inLevel);
    c.client.feed(c.peer.levelChange(level));
    EXPECT_EQ(level == 1 ? rfbsec::CipherAesGcmBase::aesGcm : rfbsec::CipherAesGcmBase::hmacSha1,
              c.layer()->inKind());
  }
  EXPECT_EQ(rfbsec::CipherAesGcmBase::hmacSha1, c.layer()->outKind());
  // Two from the handshake and one for each of the four outgoing level changes.
  EXPECT_EQ(6, c.peer.goodDigests);
  EXPECT_EQ(0, c.peer.badDigests);
  // The connection still reads what the server sends.
  c.send(2, Bytes{});
  EXPECT_EQ("bell", c.client.cb.events.back());
}
