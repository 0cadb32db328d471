/*
 * Seals records with the HMAC output stream and reads them back through the input stream. Both
 * sides start from the same key and counter, and the counter advances once per record without
 * being sent, so they must stay in step. Undamaged records must give back their bytes, and a
 * damaged one must fail its check.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/HmacShaInStream.h"
#include "lib2/crypto/HmacShaOutStream.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace {

using cryptotest::Bytes;

// All bits are set, so the first record uses this value and the second already uses zero.
const uint8_t startCounter[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

plat::MBuf<unsigned char> key64() {
  plat::MBuf<unsigned char> key(64);
  for (int i = 0; i < 64; i++) key[i] = static_cast<unsigned char>(200 - i);
  return key;
}

// Records of the given sizes carrying the bytes 0, 1, 2, ...
Bytes sealed(const std::vector<int>& sizes) {
  rdr::MemOutStream wire;
  crypto::HmacShaOutStream out(&wire, 160, 8192);
  out.setKey(key64(), startCounter);
  // Wraps from 255 to 0, which the reading side matches by casting its index to uint8_t.
  uint8_t next = 0;
  for (int size : sizes) {
    for (int i = 0; i < size; i++) out.writeU8(next++);
    // The limit of 8192 is never reached, so each flush ends exactly one record.
    out.flush();
  }
  return Bytes(wire.data(), wire.data() + wire.length());
}

}

TEST(HmacShaInStream, VerifiesAndReleasesRecordsAcrossTheCounterWrap) {
  Bytes wire = sealed({5, 300, 1});
  rdr::MemInStream under(wire.data(), wire.size());
  crypto::HmacShaInStream in(&under, 160);
  in.setKey(key64(), startCounter);
  for (int i = 0; i < 306; i++) ASSERT_EQ(static_cast<uint8_t>(i), in.readU8()) << i;
  EXPECT_TRUE(under.atEnd());
}

TEST(HmacShaInStream, OneFlippedBitReleasesNothing) {
  // The record has 2 + 10 + 20 = 32 bytes, at offsets 0 to 31. Flipping 0x02 in the length turns
  // 10 into 8, which still leaves enough bytes for a tag, so the tag check has to catch it.
  const Bytes good = sealed({10});
  // The low length byte, the payload's ends and the tag's ends.
  cryptotest::expectFlipsFail(good, {{1, 0x02}, {2, 0x80}, {11, 0x01}, {12, 0x01}, {31, 0x80}},
                              [](rdr::InStream* under) {
                                auto in = std::make_unique<crypto::HmacShaInStream>(under, 160);
                                in->setKey(key64(), startCounter);
                                return in;
                              },
                              "HMAC authentication failure");
}
