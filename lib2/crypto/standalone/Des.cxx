/*
 * Encrypts or decrypts single 8-byte blocks with DES, worked bit by bit from permutation tables. A
 * key is first expanded by desEncryptKey or desDecryptKey into sixteen 48-bit round keys held in a
 * DesKeySchedule; desBlock then runs a block through the rounds, taking those keys in index order.
 * Direction lives only in the order of the stored round keys, so desBlock is the same for both.
 * The schedule must be filled before desBlock is called and is only read there, so one schedule
 * serves many blocks. Chaining and padding are left to the caller.
 */
#include "lib2/crypto/standalone/Des.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

static plat::LogWriter vlog("Des");

namespace {

  // Permutation tables of FIPS 46-3: entry i names the input bit (1 = most
  // significant) that becomes output bit i + 1.
  const uint8_t initialPerm[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
  // The inverse of initialPerm: that table moves input bit 1 to position 40, and the first entry
  // here takes bit 40 back to position 1.
  const uint8_t finalPerm[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
  // Widens 32 bits to 48: each group of six repeats the edge bits of its neighbours, wrapping from
  // bit 32 to bit 1.
  const uint8_t expansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
  const uint8_t roundPerm[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
  // Picks 56 of the 64 key bits; positions 8, 16, ... 64, the lowest bit of each mirrored byte,
  // are never used.
  const uint8_t keyPerm1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
  const uint8_t keyPerm2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
  // The shifts add up to 28, a full turn of each key half.
  const uint8_t keyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

  // Each box is four rows of 16 laid end to end, indexed as row * 16 + column.
  const uint8_t sBoxes[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

  // Permutes the inBits low bits of value (bit 1 = most significant of them)
  // into an outBits-wide result.
  uint64_t permute(uint64_t value, int inBits, const uint8_t* table, int outBits) {
    uint64_t out = 0;
    for (int i = 0; i < outBits; i++)
      out = out << 1 | ((value >> (inBits - table[i])) & 1);
    return out;
  }

  // Expects the top four bits of half to be clear, and the mask keeps them so for the next round:
  // 0x8000001 rotated by 1 gives 0x0000003.
  uint32_t rotate28(uint32_t half, int n) {
    return ((half << n) | (half >> (28 - n))) & 0x0FFFFFFF;
  }

  // Reverses the bit order of a byte by swapping nibbles, then pairs, then neighbours: 0x12
  // becomes 0x21, 0x84, then 0x48.
  uint8_t mirror(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  }

  void makeSchedule(crypto::DesKeySchedule& schedule, const uint8_t key[8], bool decrypt) {
    uint64_t k = 0;
    // Key bytes enter with their bits reversed, so the bit that keyPerm1 drops is the top bit of
    // each byte as passed in. Keys prepared for a DES without this reversal give different results
    // here.
    for (int i = 0; i < 8; i++) k = k << 8 | mirror(key[i]);
    uint64_t cd = permute(k, 64, keyPerm1, 56);
    plat::wipe(&k, sizeof(k));
    uint32_t c = static_cast<uint32_t>(cd >> 28);
    uint32_t d = static_cast<uint32_t>(cd & 0x0FFFFFFF);
    for (int round = 0; round < 16; round++) {
      c = rotate28(c, keyShifts[round]);
      d = rotate28(d, keyShifts[round]);
      // The cast comes before the shift because c << 28 would lose bits in 32-bit arithmetic.
      uint64_t roundKey = permute(uint64_t(c) << 28 | d, 56, keyPerm2, 48);
      // Decryption stores the same keys backwards, round 0 at index 15, which makes desBlock undo
      // the rounds last to first.
      schedule.roundKey[decrypt ? 15 - round : round] = roundKey;
    }
    plat::wipe(&cd, sizeof(cd));
    plat::wipe(&c, sizeof(c));
    plat::wipe(&d, sizeof(d));
  }

  uint32_t feistel(uint32_t right, uint64_t roundKey) {
    uint64_t x = permute(right, 32, expansion, 48) ^ roundKey;
    uint32_t out = 0;
    for (int box = 0; box < 8; box++) {
      // Box 0 takes the top six bits (shift 42), box 7 the lowest (shift 0).
      unsigned six = static_cast<unsigned>(x >> (42 - 6 * box)) & 0x3F;
      // The outer two bits choose the row, the middle four the column: 011011 is row 1, column 13,
      // which box 0 maps to 5.
      unsigned row = (six & 0x20) >> 4 | (six & 1);
      unsigned column = (six >> 1) & 0x0F;
      out = out << 4 | sBoxes[box][row * 16 + column];
    }
    return static_cast<uint32_t>(permute(out, 32, roundPerm, 32));
  }

}

namespace crypto {

  DesKeySchedule::DesKeySchedule() : roundKey() {}

  // The round keys are rearranged key bits and reveal the key as much as the key itself.
  DesKeySchedule::~DesKeySchedule() { plat::wipe(roundKey, sizeof(roundKey)); }

  void desEncryptKey(DesKeySchedule& schedule, const uint8_t key[8]) {
    makeSchedule(schedule, key, false);
  }

  void desDecryptKey(DesKeySchedule& schedule, const uint8_t key[8]) {
    makeSchedule(schedule, key, true);
  }

  void desBlock(const DesKeySchedule& schedule, const uint8_t in[8], uint8_t out[8]) {
    uint64_t block = 0;
    // The whole input is read before any output is written, so in and out may be the same buffer.
    for (int i = 0; i < 8; i++) block = block << 8 | in[i];
    block = permute(block, 64, initialPerm, 64);
    uint32_t left = static_cast<uint32_t>(block >> 32);
    uint32_t right = static_cast<uint32_t>(block);
    for (int round = 0; round < 16; round++) {
      uint32_t next = left ^ feistel(right, schedule.roundKey[round]);
      left = right;
      right = next;
    }
    // The halves go in swapped, right first, which cancels the last round's exchange; without this
    // the reversed key order would not decrypt.
    block = permute(uint64_t(right) << 32 | left, 64, finalPerm, 64);
    for (int i = 7; i >= 0; i--) {
      out[i] = static_cast<uint8_t>(block);
      block >>= 8;
    }
  }

}
