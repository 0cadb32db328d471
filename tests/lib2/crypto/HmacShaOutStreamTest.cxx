/*
 * Walks the records of an HMAC output stream one by one and recomputes each tag with mbedtls. The
 * tag covers a 16-byte counter that is not on the wire, so the test keeps its own copy and
 * advances it after each record. A last test checks that a key of the wrong length ends the
 * process.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/HmacShaOutStream.h"

#include <gtest/gtest.h>
#include <mbedtls/md.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes referenceTag(mbedtls_md_type_t type, const plat::MBuf<unsigned char>& key,
                   const uint8_t* counter, const uint8_t* record, size_t payloadLength) {
  // Counter first, then the record's two length bytes and its payload. The tag itself is left out.
  Bytes message(counter, counter + 16);
  message.insert(message.end(), record, record + 2 + payloadLength);
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(type);
  Bytes tag(mbedtls_md_get_size(info));
  EXPECT_EQ(0, mbedtls_md_hmac(info, key.data(), static_cast<size_t>(key.length()), message.data(),
                               message.size(), tag.data()));
  return tag;
}

plat::MBuf<unsigned char> keyOf(int length) {
  plat::MBuf<unsigned char> key(length);
  for (int i = 0; i < length; i++) key[i] = static_cast<unsigned char>(i * 3 + 1);
  return key;
}

}

// The third case starts with every counter byte at 0xff, so its second record is tagged under an
// all-zero counter.
TEST(HmacShaOutStream, EachTagIsTheHmacOfCounterLengthAndPayload) {
  const struct {
    int bits;
    mbedtls_md_type_t type;
    uint8_t firstCounterByte;
  } cases[] = {{160, MBEDTLS_MD_SHA1, 0x00}, {256, MBEDTLS_MD_SHA256, 0x7e}, {160, MBEDTLS_MD_SHA1, 0xff}};
  for (const auto& c : cases) {
    uint8_t counter[16];
    memset(counter, c.firstCounterByte, sizeof(counter));
    // 64 bytes is the block size of both SHA-1 and SHA-256, so one key length serves every case.
    plat::MBuf<unsigned char> key = keyOf(64);
    rdr::MemOutStream wire;
    crypto::HmacShaOutStream out(&wire, c.bits, 100);
    out.setKey(key, counter);
    // With a limit of 100, 137 bytes fill one record, and flush sends the remaining 37.
    const int sizes[] = {100, 37};
    for (int n = 0; n < 137; n++) out.writeU8(static_cast<uint8_t>(n));
    out.flush();

    // 160 bits give a tag of 20 bytes, 256 bits one of 32.
    const size_t tagLength = static_cast<size_t>(c.bits / 8);
    const uint8_t* record = wire.data();
    for (int size : sizes) {
      ASSERT_EQ(size, record[0] << 8 | record[1]);
      Bytes tag(record + 2 + size, record + 2 + size + tagLength);
      EXPECT_EQ(referenceTag(c.type, key, counter, record, static_cast<size_t>(size)), tag)
        << c.bits << " bits, counter byte " << int(counter[0]);
      // The counter is little-endian: all FF wraps to all zero.
      for (int i = 0; i < 16 && ++counter[i] == 0; i++) {
      }
      record += 2 + size + tagLength;
    }
    // The walk must end exactly at the end of the wire, which rules out extra bytes or a third
    // record.
    EXPECT_EQ(wire.data() + wire.length(), record);
  }
}

TEST(HmacShaOutStreamDeathTest, TheKeyIsOneDigestBlockLong) {
  rdr::MemOutStream wire;
  crypto::HmacShaOutStream out(&wire, 160);
  const uint8_t counter[16] = {};
  // 20 bytes is the SHA-1 digest size, not its block size of 64. The expected text is a regular
  // expression, so its parentheses are escaped.
  EXPECT_DEATH(out.setKey(keyOf(20), counter), "key.length\\(\\) == correctKeyLen");
}
