/*
 * Checks the records an AES-GCM output stream puts on the wire. Each test sets a key and a nonce,
 * writes plain bytes, and compares the memory stream underneath with records built by mbedtls in
 * one call. Nothing is decrypted here: equality of the whole record covers length bytes, cipher
 * text and tag together. The last test compares a stream with a second one restored from its saved
 * state.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesGcmOutStream.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>
#include <mbedtls/gcm.h>

#include <cstring>

namespace {

using cryptotest::Bytes;

// The formula gives 2, 9, 16 and so on, so two key bytes that trade places would change the
// result.
plat::MBuf<unsigned char> keyOf(int length) {
  plat::MBuf<unsigned char> key(length);
  for (int i = 0; i < length; i++) key[i] = static_cast<unsigned char>(i * 7 + 2);
  return key;
}

// The record as the library seals it on its own.
Bytes referenceRecord(const plat::MBuf<unsigned char>& key, const uint8_t* nonce, const Bytes& plain) {
  // The plain length goes first, high byte first, and leaves out the tag: 16 plain bytes give 00
  // 10.
  Bytes record = {static_cast<uint8_t>(plain.size() >> 8), static_cast<uint8_t>(plain.size())};
  record.resize(2 + plain.size() + 16);
  mbedtls_gcm_context gcm;
  mbedtls_gcm_init(&gcm);
  EXPECT_EQ(0, mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.data(),
                                  static_cast<unsigned int>(key.length() * 8)));
  // The two length bytes are passed as additional data, so they travel in the clear but are
  // covered by the tag.
  EXPECT_EQ(0, mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, plain.size(), nonce, 12,
                                         record.data(), 2, plain.data(), record.data() + 2, 16,
                                         record.data() + 2 + plain.size()));
  mbedtls_gcm_free(&gcm);
  return record;
}

}

TEST(AesGcmOutStream, EachRecordIsTheLibrarySealUnderTheNextNonce) {
  for (int keyLength : {16, 32}) {
    plat::MBuf<unsigned char> key = keyOf(keyLength);
    // The first byte carries into the second after one record.
    uint8_t nonce[12] = {0xff, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
    rdr::MemOutStream wire;
    crypto::AesGcmOutStream out(&wire, 8192);
    out.setKey(key, nonce);
    Bytes expected;
    for (int k = 0; k < 3; k++) {
      // The lengths 30, 31 and 32 end inside and exactly on an AES block.
      Bytes plain = cryptotest::pattern(static_cast<size_t>(30 + k), k);
      out.writeBytes(plain.data(), plain.size());
      out.flush();
      Bytes record = referenceRecord(key, nonce, plain);
      expected.insert(expected.end(), record.begin(), record.end());
      // Adds one with the lowest byte first, stopping at the first byte that does not become zero:
      // ff 12 turns into 00 13, then 01 13.
      for (int i = 0; i < 12 && ++nonce[i] == 0; i++) {
      }
    }
    EXPECT_EQ(0x13, nonce[1]);
    EXPECT_EQ(expected, Bytes(wire.data(), wire.data() + wire.length())) << keyLength;
  }
}

// The published GCM test case with a 128-bit zero key, a zero IV and one
// zero block: its cipher text does not depend on additional data, so the
// record carries it as published. The tag covers the length bytes too and
// is checked against the library's own seal.
TEST(AesGcmOutStream, AZeroKeyAndNonceGiveThePublishedCipherText) {
  plat::MBuf<unsigned char> key(16);
  memset(key.data(), 0, 16);
  const uint8_t nonce[12] = {};
  rdr::MemOutStream wire;
  crypto::AesGcmOutStream out(&wire, 8192);
  out.setKey(key, nonce);
  Bytes plain(16, 0);
  out.writeBytes(plain.data(), plain.size());
  out.flush();
  Bytes record(wire.data(), wire.data() + wire.length());
  // Two length bytes, 16 of cipher text and 16 of tag.
  ASSERT_EQ(34u, record.size());
  const Bytes published = {0x03, 0x88, 0xda, 0xce, 0x60, 0xb6, 0xa3, 0x92,
                           0xf3, 0x28, 0xc2, 0xb9, 0x71, 0xb2, 0xfe, 0x78};
  EXPECT_EQ((Bytes{0x00, 0x10}), Bytes(record.begin(), record.begin() + 2));
  EXPECT_EQ(published, Bytes(record.begin() + 2, record.begin() + 18));
  EXPECT_EQ(referenceRecord(key, nonce, plain), record);
}

TEST(AesGcmOutStream, RestoredMidRecordWritesTheSameRecords) {
  const uint8_t nonce[12] = {9};
  rdr::MemOutStream wireA, wireB;
  crypto::AesGcmOutStream a(&wireA, 100);
  a.setKey(keyOf(32), nonce);
  Bytes first = cryptotest::pattern(250), second = cryptotest::pattern(120, 5);
  // At 100 bytes a record, 250 bytes send two records and leave 50 pending. Clearing wireA drops
  // those two, so both wires start at the same point.
  a.writeBytes(first.data(), first.size());
  wireA.clear();

  rdr::MemOutStream state;
  a.saveState(state);
  // b is given no key, nonce or record size, so it can match a only through what restoreState
  // brings back.
  crypto::AesGcmOutStream b(&wireB);
  rdr::MemInStream stateIn(state.data(), static_cast<size_t>(state.length()));
  b.restoreState(stateIn);
  EXPECT_TRUE(stateIn.atEnd());
  for (crypto::AesGcmOutStream* s : {&a, &b}) {
    s->writeBytes(second.data(), second.size());
    s->flush();
  }
  EXPECT_EQ(Bytes(wireA.data(), wireA.data() + wireA.length()),
            Bytes(wireB.data(), wireB.data() + wireB.length()));
  // The 50 pending bytes and the 120 new ones make 170: one full record and one of 70.
  EXPECT_EQ((2 + 100 + 16) + (2 + 70 + 16), wireB.length());
}
