#ifndef LIB2_CRYPTO_STANDALONE_DES_H
#define LIB2_CRYPTO_STANDALONE_DES_H

#include <cstdint>

namespace crypto {

  // The 16 round keys of one key for one direction: encryption holds them in
  // order, decryption in reverse, so one block routine serves both. Wiped
  // when destroyed.
  struct DesKeySchedule {
    DesKeySchedule();
    ~DesKeySchedule();
    DesKeySchedule(const DesKeySchedule&) = delete;
    DesKeySchedule& operator=(const DesKeySchedule&) = delete;

    uint64_t roundKey[16];  // 48 bits each
  };

  // The key schedule of the RFB password DES: the bits of every key byte are
  // read in mirrored order (the least significant bit where FIPS 46-3 reads
  // the most significant one), so the top bit of each byte is the ignored
  // parity bit. Otherwise DES as in FIPS 46-3.
  void desEncryptKey(DesKeySchedule& schedule, const uint8_t key[8]);
  void desDecryptKey(DesKeySchedule& schedule, const uint8_t key[8]);
  inline void desSetKey(DesKeySchedule& schedule, const uint8_t key[8]) {
    desEncryptKey(schedule, key);
  }

  // One block in ECB mode; in and out may be the same buffer.
  void desBlock(const DesKeySchedule& schedule, const uint8_t in[8], uint8_t out[8]);
  inline void desBlock(const DesKeySchedule& schedule, uint8_t block[8]) {
    desBlock(schedule, block, block);
  }

}

#endif
