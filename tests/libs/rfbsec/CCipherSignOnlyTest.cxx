/*
 * Tests the SignOnly suite, in which the server proves its key by signing the handshake and the
 * connection stays unencrypted. The client collects the bytes to be signed, ending with the
 * address it reached, and checks the signature against them. The identity check and the
 * authentication stage follow.
 */
#include "libs/rfbsec/CCipherSignOnly.h"

#include "libs/rfb/CProtoV5.h"
#include "tests/libs/rfb/V5Client.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  struct SignOnly : V5Sources, V5Client {
    SignOnly() : V5Client(0x0101) {}
    rfbsec::CCipherSignOnlyFactory factory{&client.cb.cipherFactories, &idCheck};
    rfbsec::CCipherSignOnly* cipher() {
      return static_cast<rfbsec::CCipherSignOnly*>(client.conn.security());
    }
  };

}

TEST(CCipherSignOnly, AcceptsKeyAndSignatureSplitOverReads) {
  SignOnly c;
  c.start();
  c.send(21, c.peer.selection(0x0101));
  // The signed bytes end with the address the client reached.
  const plat::MBuf<unsigned char>& toSign = c.cipher()->signedBytes();
  // The last 12 bytes are a 32-bit length of 8 and the text memory:1.
  Bytes tail(toSign.data() + toSign.length() - 12, toSign.data() + toSign.length());
  EXPECT_EQ((Bytes{0, 0, 0, 8, 'm', 'e', 'm', 'o', 'r', 'y', ':', '1'}), tail);

  c.peer.establish();
  // With a pass after each byte, reading the key and signature must resume wherever the data
  // stops. The identity check must still be asked just once.
  c.client.feedBytewise(c.peer.send(23, c.peer.signature("memory:1")));
  EXPECT_TRUE(c.cipher()->signedBytes().empty());
  std::vector<Rfb5Peer::Message> m = c.take();
  ASSERT_EQ(2u, m.size());
  EXPECT_EQ(1, c.peer.goodDigests);
  c.client.feed(c.peer.switchKeys());
  EXPECT_EQ(1, c.idCheck.asked);
  EXPECT_EQ(rfb::CProtoV5::AuthRequest,
            static_cast<rfb::CProtoV5*>(c.client.conn.proto())->currentSecState());
  EXPECT_FALSE(c.cipher()->isEncrypted());
  Bytes key = fromHex(zortest::rsaTestKey2048);
  rfb::ByteRange id = c.cipher()->peerIdentity();
  EXPECT_EQ(Bytes(key.begin(), key.begin() + 4 + 2 * 256), Bytes(id.bytes, id.bytes + id.length));
}

TEST(CCipherSignOnly, RefusesAMissingKeyAndAWrongSignature) {
  {
    SignOnly c;
    c.start();
    c.send(21, c.peer.selection(0x0101));
    EXPECT_EQ("RFB protocol error: bad RSA key",
              errorOf([&] { c.send(23, Bytes{0xff, 0xff, 0xff, 0xff}); }));
  }
  {
    SignOnly c;
    c.start();
    c.send(21, c.peer.selection(0x0101));
    // The signature covers memory:2, while the client's own bytes end with memory:1, so
    // verification fails.
    std::string error = errorOf([&] { c.send(23, c.peer.signature("memory:2")); });
    EXPECT_NE(std::string::npos, error.find("RSA verify error: ")) << error;
  }
}
