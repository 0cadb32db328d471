/*
 * Tests X25519 key agreement through the public interface of the key class. Public values travel
 * as one length byte and 32 bytes of u, written by writePublic and read by readPublic, and
 * sharedSecret joins an own private key with a peer's public one. Fixed scalars check the
 * arithmetic, generated keys check that both sides agree, and the last two tests check what is
 * refused and what state is left behind.
 */
#include "lib1/plat/Hex.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/EcKey.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cryptotest::Bytes;
using cryptotest::errorFrom;

Bytes hex(const char* text) {
  plat::MBuf<unsigned char> buf;
  EXPECT_TRUE(plat::hexToBin(text, buf)) << text;
  return Bytes(buf.data(), buf.data() + buf.length());
}

std::string hexOf(const plat::MBuf<unsigned char>& b) {
  return plat::binToHex(b.length(), b.data()).get();
}

std::unique_ptr<crypto::EcKey> peerWithU(const Bytes& u) {
  // The braces make a vector with one element of value 32, the length byte, and not 32 elements.
  Bytes wire = {32};
  wire.insert(wire.end(), u.begin(), u.end());
  rdr::MemInStream in(wire.data(), wire.size());
  auto key = crypto::EcKey::create(crypto::EcKey::curve25519);
  EXPECT_TRUE(key->readPublic(in));
  return key;
}

}

TEST(EcKey, GivesThePublishedX25519Results) {
  const struct { const char *scalar, *u, *result; } vectors[] = {
    {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
     "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
     "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
    // u has its top bit set: X25519 ignores it.
    {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
     "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
     "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
  };
  for (const auto& v : vectors) {
    auto own = crypto::EcKey::create(crypto::EcKey::curve25519);
    // The decoded scalar is a temporary that is gone after this statement.
    own->setPrivateScalar(hex(v.scalar).data());
    plat::MBuf<unsigned char> secret;
    // The peer key is also a temporary. It lives until the call has returned, which is as long as
    // sharedSecret needs the reference.
    own->sharedSecret(secret, *peerWithU(hex(v.u)));
    EXPECT_EQ(v.result, hexOf(secret));
    EXPECT_TRUE(secret.wipe());
  }
}

TEST(EcKey, TwoGeneratedKeysAgreeThroughTheirPublicValues) {
  auto a = crypto::EcKey::create(crypto::EcKey::curve25519);
  auto b = crypto::EcKey::create(crypto::EcKey::curve25519);
  a->generate();
  b->generate();
  auto wireOf = [](const crypto::EcKey& key) {
    // Sent from a copy that holds nothing secret.
    auto pub = crypto::EcKey::create(crypto::EcKey::curve25519);
    // Only the public half is copied, so this also shows that a key without a private scalar can
    // still be written.
    key.copyPublicTo(pub.get());
    rdr::MemOutStream out;
    pub->writePublic(out);
    return Bytes(out.data(), out.data() + out.length());
  };
  Bytes wireA = wireOf(*a), wireB = wireOf(*b);
  // One length byte, 0x20, and 32 bytes of u.
  ASSERT_EQ(33u, wireA.size());
  EXPECT_EQ(0x20, wireA[0]);

  auto receive = [](const Bytes& wire, plat::MBuf<unsigned char>* raw) {
    rdr::MemInStream in(wire.data(), wire.size());
    auto key = crypto::EcKey::create(crypto::EcKey::curve25519);
    EXPECT_TRUE(key->readPublic(in, raw));
    return key;
  };
  plat::MBuf<unsigned char> raw, secretA, secretB;
  a->sharedSecret(secretA, *receive(wireB, &raw));
  b->sharedSecret(secretB, *receive(wireA, nullptr));
  EXPECT_EQ(32, secretA.length());
  EXPECT_TRUE(secretA == secretB);
  // raw receives the value as it came over the wire, including the length byte, so it has 33
  // bytes. Passing null, as b's side does, skips this copy.
  EXPECT_EQ(wireB, Bytes(raw.data(), raw.data() + raw.length()));
}

TEST(EcKey, ABadLengthConsumesOnlyTheLengthByte) {
  // The lengths on both sides of 32. The wire holds 40 bytes, enough for either, so the refusal
  // cannot come from running out of data.
  for (uint8_t length : {31, 33}) {
    Bytes wire(40, 0x11);
    wire[0] = length;
    rdr::MemInStream in(wire.data(), wire.size());
    auto key = crypto::EcKey::create(crypto::EcKey::curve25519);
    EXPECT_EQ("Bad length", errorFrom([&] { key->readPublic(in); }));
    EXPECT_EQ(1, in.pos());
  }
}

// Every point of small order on the curve or its twist, and the
// encodings of 0 and 1 past p: each pins the secret to zero.
TEST(EcKey, ALowOrderPeerPointGivesNoSecret) {
  auto own = crypto::EcKey::create(crypto::EcKey::curve25519);
  own->generate();
  plat::MBuf<unsigned char> secret;
  // The numbers are stored low byte first and p is 2^255 - 19. The last three entries are
  // therefore p - 1, p and p + 1, and the final two count as 0 and 1.
  for (const char* u : {"0000000000000000000000000000000000000000000000000000000000000000",
                        "0100000000000000000000000000000000000000000000000000000000000000",
                        "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
                        "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",
                        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                        "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                        "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
    // peerWithU reads each point without complaint, so it is sharedSecret that must refuse it,
    // once the result is known to be zero.
    std::string error = errorFrom([&] { own->sharedSecret(secret, *peerWithU(hex(u))); });
    EXPECT_EQ(0u, error.find("Error generating secret key")) << u << ": " << error;
    EXPECT_TRUE(secret.empty()) << u;
  }
}
