/*
 * Checks the DES block functions against known answers, for a key order in which the bits of every
 * key byte are mirrored. Hex text is turned into bytes, a key schedule is built for one direction,
 * and desBlock runs whichever schedule it is given, into a second buffer or in place. The later
 * tests pin down which key bit is ignored and the response to a 16-byte challenge.
 */
#include "lib2/crypto/standalone/Des.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

  std::string hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
      s += digits[p[i] >> 4];
      s += digits[p[i] & 15];
    }
    return s;
  }

  void unhex(const char* text, uint8_t* out) {
    // Stops at the terminator, so the text needs an even number of digits and out half as many
    // bytes.
    for (size_t i = 0; text[2 * i]; i++)
      out[i] = static_cast<uint8_t>(std::stoul(std::string(text + 2 * i, 2), nullptr, 16));
  }

  uint8_t reverseBits(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; i++) r = static_cast<uint8_t>(r << 1 | ((b >> i) & 1));
    return r;
  }

  struct Vector { const char* key; const char* plain; const char* cipher; };

  // Known answers of standard DES (FIPS 46-3 with the validation tests of
  // NIST SP 800-17): key as the standard reads it.
  const Vector fipsVectors[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"1046913489980131", "0000000000000000", "88d55e54f54c97b4"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
  };

}

TEST(Des, FipsVectorsPassWithEachKeyByteMirrored) {
  for (const Vector& v : fipsVectors) {
    SCOPED_TRACE(v.key);
    uint8_t key[8], plain[8], block[8];
    unhex(v.key, key);
    unhex(v.plain, plain);
    // The vectors follow the standard's bit order and the functions the mirrored one, so the first
    // key byte 0x13 (00010011) goes in as 0xc8 (11001000).
    for (uint8_t& b : key) b = reverseBits(b);

    crypto::DesKeySchedule enc, dec;
    crypto::desEncryptKey(enc, key);
    crypto::desDecryptKey(dec, key);
    crypto::desBlock(enc, plain, block);
    EXPECT_EQ(v.cipher, hex(block, 8));
    crypto::desBlock(dec, block);  // in place
    EXPECT_EQ(v.plain, hex(block, 8));
  }
}

TEST(Des, MostSignificantBitOfEachKeyByteIsParity) {
  uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x09, 0x2B, 0x4D, 0x6F};
  uint8_t flipped[8];
  // The standard's parity bit is the lowest of each byte; mirrored, it is the highest, and
  // flipping it must leave the cipher text alone.
  for (int i = 0; i < 8; i++) flipped[i] = key[i] ^ 0x80;
  const uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t a[8], b[8], c[8];
  crypto::DesKeySchedule s;
  crypto::desEncryptKey(s, key);
  crypto::desBlock(s, plain, a);
  crypto::desEncryptKey(s, flipped);
  crypto::desBlock(s, plain, b);
  EXPECT_EQ(hex(a, 8), hex(b, 8));
  key[0] ^= 0x01;  // the least significant bit counts
  crypto::desEncryptKey(s, key);
  crypto::desBlock(s, plain, c);
  EXPECT_NE(hex(a, 8), hex(c, 8));
}

// The classic password challenge: each 8-byte half of the 16-byte challenge
// is encrypted in place under the zero-padded password as the key.
TEST(Des, PasswordChallengeResponse) {
  uint8_t key[8] = {'s', 'e', 'c', 'r', 'e', 't', 0, 0};
  uint8_t challenge[16];
  for (int i = 0; i < 16; i++) challenge[i] = static_cast<uint8_t>(i);
  crypto::DesKeySchedule s;
  crypto::desSetKey(s, key);
  crypto::desBlock(s, challenge);
  // No chaining: the second half uses the same schedule and does not depend on the first.
  crypto::desBlock(s, challenge + 8);
  EXPECT_EQ("ee22539f33a5983ec12f9c2edbc995dd", hex(challenge, 16));
}
