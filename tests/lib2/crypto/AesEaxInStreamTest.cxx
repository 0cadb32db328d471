/*
 * Seals counting bytes into records with AesEaxOutStream and reads them back through
 * AesEaxInStream. A record is a two-byte length, the payload and a 16-byte tag, and its nonce is
 * its number, so records must be read in order from the first. Payload is released only once its
 * tag has been verified. The tests cover an empty record, damaged records and a stream saved in
 * the middle of a record.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/CircularInStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesEaxInStream.h"
#include "lib2/crypto/AesEaxOutStream.h"
#include "lib2/crypto/EaxContext.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace {

using cryptotest::Bytes;
using cryptotest::drain;

plat::MBuf<unsigned char> key32() {
  plat::MBuf<unsigned char> key(32);
  for (int i = 0; i < 32; i++) key[i] = static_cast<unsigned char>(i * 11 + 3);
  return key;
}

// Records of the given sizes carrying the bytes 0, 1, 2, ...
Bytes sealed(const std::vector<int>& sizes) {
  rdr::MemOutStream wire;
  crypto::AesEaxOutStream out(&wire, key32(), 8192);
  uint8_t next = 0;
  for (int size : sizes) {
    for (int i = 0; i < size; i++) out.writeU8(next++);
    out.flush();
  }
  return Bytes(wire.data(), wire.data() + wire.length());
}


}

TEST(AesEaxInStream, AcceptsAnEmptyRecordWithAValidTag) {
  // The writer never sends one: make it by hand as record 0.
  Bytes wire = {0, 0};
  plat::MBuf<unsigned char> key = key32();
  crypto::EaxContext ctx;
  ctx.initKey(key.data(), 32);
  uint8_t nonce[16] = {};
  ctx.initMessage(nonce, 16);
  ctx.authHeader(wire.data(), 2);
  // Two length bytes, no payload and a 16-byte tag make 18.
  wire.resize(18);
  ctx.computeTag(wire.data() + 2, 16);
  ctx.end();
  // Records 1 and 2 from a writer whose first record is thrown away.
  Bytes rest = sealed({1, 200, 3});
  const size_t firstRecord = 2 + 1 + 16;
  wire.insert(wire.end(), rest.begin() + firstRecord, rest.end());

  rdr::CircularInStream under(1 << 16);
  crypto::AesEaxInStream in(&under, key);
  Bytes got;
  // Arriving one byte at a time, the data stops the reader at each place inside the length,
  // payload and tag.
  for (uint8_t b : wire) {
    under.write(&b, 1);
    Bytes now = drain(in);
    got.insert(got.end(), now.begin(), now.end());
  }
  Bytes expected;
  for (int i = 1; i < 204; i++) expected.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(expected, got);
}

TEST(AesEaxInStream, OneFlippedBitReleasesNothing) {
  const Bytes good = sealed({10});
  // In this record bytes 0 and 1 are the length, 2 to 11 the payload and 12 to 27 the tag.
  // Flipping 0x02 in the length turns 10 into 8, so a whole but shorter record seems to be there
  // and only the tag can expose it.
  cryptotest::expectFlipsFail(good, {{1, 0x02}, {2, 0x01}, {11, 0x80}, {12, 0x10}, {27, 0x01}},
                              [](rdr::InStream* under) {
                                return std::make_unique<crypto::AesEaxInStream>(under, key32());
                              },
                              "AES authentication failure");
}

TEST(AesEaxInStream, RestoredAfterAThousandRecordsReadsTheSameNextRecords) {
  std::vector<int> sizes;
  for (int k = 0; k < 1002; k++) sizes.push_back(10 + k % 40);
  Bytes wire = sealed(sizes);
  // Cut inside record 1000's payload.
  size_t split = 0;
  for (int k = 0; k < 1000; k++) split += 2 + static_cast<size_t>(sizes[k]) + 16;
  split += 2 + 5;

  rdr::CircularInStream underA(1 << 16);
  underA.write(wire.data(), split);
  crypto::AesEaxInStream a(&underA, key32(), 256);
  Bytes before = drain(a);

  rdr::MemOutStream state;
  a.saveState(state);
  rdr::CircularInStream underB(1 << 16);
  // The stream is built with an empty key, so all it needs to decrypt must come from the saved
  // state.
  crypto::AesEaxInStream b(&underB, plat::MBuf<unsigned char>(), 256);
  rdr::MemInStream stateIn(state.data(), static_cast<size_t>(state.length()));
  b.restoreState(stateIn);
  EXPECT_TRUE(stateIn.atEnd());

  // The new stream gets what the old one had not taken from its source.
  size_t taken = static_cast<size_t>(underA.pos());
  // The started record has already been taken from the source, so its first 7 bytes have to travel
  // in the state.
  EXPECT_EQ(split, taken);
  underA.write(wire.data() + split, wire.size() - split);
  underB.write(wire.data() + taken, wire.size() - taken);
  Bytes afterA = drain(a), afterB = drain(b);
  EXPECT_EQ(afterA, afterB);
  // Record 1000 comes out whole, 10 bytes, followed by the 11 of record 1001: none of it was
  // released before its tag arrived.
  EXPECT_EQ(static_cast<size_t>(sizes[1000] + sizes[1001]), afterB.size());
  // The payload counts modulo 256 over all records: 29500 bytes came before, so the next value is
  // 60.
  uint8_t next = static_cast<uint8_t>(before.size());
  for (uint8_t v : afterB) ASSERT_EQ(next++, v);
}
