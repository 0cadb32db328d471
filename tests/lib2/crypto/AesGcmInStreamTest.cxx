/*
 * Seals counting bytes with AesGcmOutStream and checks that AesGcmInStream gives them back,
 * whatever pieces the records arrive in. Both ends start from the same key and first nonce, set
 * before any data, and must then step through the records alike. A record is a two-byte length,
 * cipher text of the same length as its payload and a 16-byte tag. Damage must stop the payload
 * from coming out, and a stream restored inside a record must carry on.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/CircularInStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesGcmInStream.h"
#include "lib2/crypto/AesGcmOutStream.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using cryptotest::Bytes;
using cryptotest::drain;

// Writer and reader are both given this nonce, since the records themselves have no field for one.
const uint8_t firstNonce[12] = {0xfe, 0xff, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

plat::MBuf<unsigned char> keyOf(int length) {
  plat::MBuf<unsigned char> key(length);
  for (int i = 0; i < length; i++) key[i] = static_cast<unsigned char>(250 - i);
  return key;
}

// Records of the given sizes carrying the bytes 0, 1, 2, ...
Bytes sealed(int keyLength, const std::vector<int>& sizes) {
  rdr::MemOutStream wire;
  crypto::AesGcmOutStream out(&wire, 8192);
  out.setKey(keyOf(keyLength), firstNonce);
  uint8_t next = 0;
  for (int size : sizes) {
    for (int i = 0; i < size; i++) out.writeU8(next++);
    out.flush();
  }
  return Bytes(wire.data(), wire.data() + wire.length());
}

Bytes counting(size_t from, size_t count) {
  Bytes b;
  // The cast wraps after 255 as the writer's uint8_t counter does, so from may be any position in
  // the whole payload.
  for (size_t i = 0; i < count; i++) b.push_back(static_cast<uint8_t>(from + i));
  return b;
}

}

TEST(AesGcmInStream, CipherTextInPiecesDecryptsAsWhole) {
  const int sizes[] = {36, 1, 40};
  for (int keyLength : {16, 32}) {
    // The wire is 54 + 19 + 58 = 131 bytes. The pieces of 1 and 15 together fill one 16-byte
    // block, 17 goes one byte past the next, and 3 ends the cipher text inside the third. The last
    // piece, 93 bytes, starts with the first tag.
    Bytes wire = sealed(keyLength, {36, 1, 40});
    // Length bytes, then the first record's 36 bytes of cipher text in
    // pieces of 1, 15, 17 and 3, then the rest whole.
    const size_t pieces[] = {2, 1, 15, 17, 3, wire.size() - 38};
    rdr::CircularInStream under(1 << 16);
    crypto::AesGcmInStream in(&under, 18432);
    in.setKey(keyOf(keyLength), firstNonce);
    Bytes got;
    size_t at = 0;
    for (size_t piece : pieces) {
      under.write(wire.data() + at, piece);
      at += piece;
      Bytes now = drain(in);
      got.insert(got.end(), now.begin(), now.end());
    }
    EXPECT_EQ(counting(0, static_cast<size_t>(sizes[0] + sizes[1] + sizes[2])), got) << keyLength;
  }
}

TEST(AesGcmInStream, OneFlippedBitReleasesNothing) {
  const Bytes good = sealed(16, {20});
  // Bytes 0 and 1 are the length, 2 to 21 the cipher text and 22 to 37 the tag. Flipping 0x04 in
  // the length makes 20 into 16, so the reader takes the tag from the wrong place.
  cryptotest::expectFlipsFail(good, {{1, 0x04}, {2, 0x01}, {21, 0x80}, {22, 0x01}, {37, 0x80}},
                              [](rdr::InStream* under) {
                                auto in = std::make_unique<crypto::AesGcmInStream>(under);
                                in->setKey(keyOf(16), firstNonce);
                                return in;
                              },
                              "AES authentication failure");
}

TEST(AesGcmInStream, RestoredInsideARecordContinuesTheSequence) {
  std::vector<int> sizes;
  for (int k = 0; k < 300; k++) sizes.push_back(20 + k % 50);
  Bytes wire = sealed(32, sizes);
  // Inside record 200's cipher text, past a whole block.
  size_t split = 0;
  for (int k = 0; k < 200; k++) split += 2 + static_cast<size_t>(sizes[k]) + 16;
  // Record 200 has 20 bytes of cipher text; 19 of them are given, one block and 3 bytes, so the
  // state must keep a partly used block.
  split += 2 + 19;

  rdr::CircularInStream underA(1 << 16);
  underA.write(wire.data(), split);
  crypto::AesGcmInStream a(&underA, 512);
  a.setKey(keyOf(32), firstNonce);
  Bytes before = drain(a);

  rdr::MemOutStream state;
  a.saveState(state);
  rdr::CircularInStream underB(1 << 16);
  // setKey is not called on this stream: the key, the nonce and the place in the record all come
  // from the state.
  crypto::AesGcmInStream b(&underB, 512);
  rdr::MemInStream stateIn(state.data(), static_cast<size_t>(state.length()));
  b.restoreState(stateIn);
  EXPECT_TRUE(stateIn.atEnd());

  // The first stream has taken all it was given, so the second needs only the bytes from split on.
  ASSERT_EQ(split, static_cast<size_t>(underA.pos()));
  for (rdr::CircularInStream* s : {&underA, &underB}) s->write(wire.data() + split, wire.size() - split);
  Bytes afterA = drain(a), afterB = drain(b);
  EXPECT_EQ(afterA, afterB);
  size_t total = 0;
  for (int s : sizes) total += static_cast<size_t>(s);
  // The payload is 13350 bytes in all, and the restored stream must give exactly those that the
  // first had not released before the save.
  EXPECT_EQ(counting(before.size(), total - before.size()), afterB);
}
