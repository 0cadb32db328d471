/*
 * Compares the records of AesEaxOutStream with ones built directly with EaxContext, then checks
 * saving, restoring and the allowed key lengths. Record k is a big-endian length, the cipher text
 * and a tag, made under a nonce holding k. A restored stream must go on with the same counter and
 * pending payload, or its next record would differ.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesEaxOutStream.h"
#include "lib2/crypto/EaxContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

plat::MBuf<unsigned char> keyOf(int length) {
  plat::MBuf<unsigned char> key(length);
  for (int i = 0; i < length; i++) key[i] = static_cast<unsigned char>(i * 5 + 9);
  return key;
}

Bytes output(rdr::MemOutStream& wire) {
  Bytes b(wire.data(), wire.data() + wire.length());
  // Clearing the wire means that each call returns just the bytes written since the one before.
  wire.clear();
  return b;
}

void writeRecord(crypto::AesEaxOutStream& out, size_t length, int seed) {
  for (size_t i = 0; i < length; i++) out.writeU8(static_cast<uint8_t>(i + seed));
  out.flush();
}

}

TEST(AesEaxOutStream, RecordKIsEaxUnderNonceK) {
  for (int keyLength : {16, 32}) {
    plat::MBuf<unsigned char> key = keyOf(keyLength);
    rdr::MemOutStream wire;
    crypto::AesEaxOutStream out(&wire, key);
    for (int k = 0; k < 3; k++) {
      writeRecord(out, 40, k);
      Bytes record = output(wire);

      Bytes expected = {0, 40};
      for (int i = 0; i < 40; i++) expected.push_back(static_cast<uint8_t>(i + k));
      // The counter is little-endian: k goes into the first byte and the other 15 stay zero.
      uint8_t nonce[16] = {static_cast<uint8_t>(k)};
      crypto::EaxContext ctx;
      ctx.initKey(key.data(), static_cast<size_t>(keyLength));
      ctx.initMessage(nonce, 16);
      // The length is authenticated but stays readable, which is why encrypt starts at offset 2.
      ctx.authHeader(expected.data(), 2);
      ctx.encrypt(expected.data() + 2, 40);
      expected.resize(2 + 40 + 16);
      // The tag follows 2 length bytes and 40 payload bytes, so it starts at 42 and the record
      // ends at 58.
      ctx.computeTag(expected.data() + 42, 16);
      ctx.end();
      EXPECT_EQ(expected, record) << keyLength << "-byte key, record " << k;
    }
  }
}

TEST(AesEaxOutStream, RestoredAfterAThousandRecordsWritesTheSameNextRecord) {
  const struct { int keyLength; uint32_t rounds; } cases[] = {{16, 10}, {32, 14}};
  for (const auto& c : cases) {
    rdr::MemOutStream wireA, wireB;
    crypto::AesEaxOutStream a(&wireA, keyOf(c.keyLength), 64);
    for (int k = 0; k < 1000; k++) writeRecord(a, 1 + k % 50, k);
    // These bytes are left unflushed, so the state has to carry a started payload besides the
    // counter.
    for (int i = 0; i < 30; i++) a.writeU8(static_cast<uint8_t>(i));

    rdr::MemOutStream state;
    a.saveState(state);
    // Base state (size, length, payload length, payload), then the counter
    // and seven blocks before the round count.
    const size_t rounds = 12 + 30 + 16 + 7 * 16;
    uint32_t savedRounds;
    memcpy(&savedRounds, state.data() + rounds, 4);
    // The count is saved big-endian, so it is swapped for a little-endian host; AES has 10 rounds
    // with a 16-byte key and 14 with a 32-byte one.
    EXPECT_EQ(c.rounds, __builtin_bswap32(savedRounds));

    crypto::AesEaxOutStream b(&wireB, plat::MBuf<unsigned char>());
    rdr::MemInStream stateIn(state.data(), static_cast<size_t>(state.length()));
    b.restoreState(stateIn);
    EXPECT_TRUE(stateIn.atEnd());
    // Drops the first thousand records, so that wireA and wireB both hold only what is written
    // after the restore.
    output(wireA);
    // Both streams add 90 bytes to the 30 already pending and must divide the 120 into records
    // alike.
    for (crypto::AesEaxOutStream* s : {&a, &b}) writeRecord(*s, 90, 7);
    EXPECT_EQ(output(wireA), output(wireB)) << c.keyLength << "-byte key";
  }
}

TEST(AesEaxOutStreamDeathTest, TheKeyIs16Or32Bytes) {
  rdr::MemOutStream wire;
  // 24 bytes is a valid AES key length, but the constructor's assertion refuses it. The pattern is
  // a regular expression, so its brackets and bars are escaped.
  EXPECT_DEATH(crypto::AesEaxOutStream(&wire, keyOf(24)),
               "\\(key.length\\(\\) == 16\\) \\|\\| \\(key.length\\(\\) == 32\\)");
}
