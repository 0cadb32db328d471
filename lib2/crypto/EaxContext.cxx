/*
 * Encrypts and authenticates a message piece by piece with AES in EAX mode. initKey() derives the
 * key schedule and the two masks b and p, which stay valid for many messages; initMessage() then
 * starts the three MACs and the counter. Header and text may follow in pieces of any size, since
 * each running block keeps its own position. computeTag() closes the message, and the next one
 * needs initMessage() again. saveState() and restoreState() move a message in progress through a
 * stream.
 */
#include "lib2/crypto/EaxContext.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <algorithm>
#include <cstring>

namespace {

  void encryptBlock(mbedtls_aes_context* aes, const uint8_t* in, uint8_t* out) {
    mbedtls_aes_crypt_ecb(aes, MBEDTLS_AES_ENCRYPT, in, out);
  }

  // Only the encryption schedule is needed, for decrypting too: both the counter mode and the MACs
  // run AES forwards.
  void setKey(mbedtls_aes_context* aes, const uint8_t* key, size_t length) {
    PLAT_ASSERT(length == 16 || length == 32);
    mbedtls_aes_setkey_enc(aes, key, static_cast<unsigned int>(length * 8));
  }

  // Multiplication by x in GF(2^128), big-endian.
  void dbl(const uint8_t* in, uint8_t* out) {
    uint8_t carry = in[0] >> 7;
    for (int i = 0; i < 15; i++) out[i] = static_cast<uint8_t>(in[i] << 1 | in[i + 1] >> 7);
    out[15] = static_cast<uint8_t>(in[15] << 1);
    // The bit shifted out stands for x^128, which reduces to x^7 + x^2 + x + 1, or 0x87. A block
    // of 0x80 and fifteen zero bytes therefore becomes fifteen zero bytes and 0x87.
    if (carry) out[15] ^= 0x87;
  }

  void xorInto(uint8_t* dest, const uint8_t* src, size_t length) {
    for (size_t i = 0; i < length; i++) dest[i] ^= src[i];
  }

  // The tweak fills a whole first block, left unencrypted with the position at 16. If no data
  // follows, finishMac() thus treats it as a complete last block.
  void startMac(uint8_t* mac, uint64_t* pos, uint8_t tweak) {
    memset(mac, 0, 16);
    mac[15] = tweak;
    *pos = 16;
  }

  // A complete block is only encrypted once the next byte arrives, because
  // the last block is treated differently.
  void absorb(mbedtls_aes_context* aes, uint8_t* mac, uint64_t* pos, const uint8_t* data,
              size_t length) {
    while (length > 0) {
      if (*pos == 16) {
        encryptBlock(aes, mac, mac);
        *pos = 0;
      }
      // After startMac(), 20 bytes are taken as 16 and then 4, with an encryption before each
      // part, and leave the position at 4.
      size_t n = std::min(static_cast<size_t>(16 - *pos), length);
      xorInto(mac + *pos, data, n);
      *pos += n;
      data += n;
      length -= n;
    }
  }

  // A full last block is masked with b; a shorter one is padded with a 0x80 bit pattern at pos and
  // masked with p, so that a padded message and a full one of the same bytes give different MACs.
  void finishMac(mbedtls_aes_context* aes, uint8_t* mac, uint64_t pos, const uint8_t* b,
                 const uint8_t* p) {
    if (pos == 16) {
      xorInto(mac, b, 16);
    } else {
      mac[pos] ^= 0x80;
      xorInto(mac, p, 16);
    }
    encryptBlock(aes, mac, mac);
  }

  // The carry moves towards byte 0 while bytes wrap: an ending of 00 ff becomes 01 00, and a block
  // of all ff becomes zero.
  void incrementBigEndian(uint8_t* block) {
    for (int i = 15; i >= 0; i--) {
      if (++block[i] != 0) break;
    }
  }

  // CTR mode: the first keystream block is the encryption of N, then of
  // N + 1 and so on.
  void applyKeystream(crypto::EaxContext& c, uint8_t* data, size_t length) {
    while (length > 0) {
      if (c.keystreamPos == 16) {
        encryptBlock(&c.aes, c.counter, c.keystream);
        incrementBigEndian(c.counter);
        c.keystreamPos = 0;
      }
      // Unused keystream stays for the next call, so encrypting 5 and then 11 bytes gives the same
      // result as 16 at once.
      size_t n = std::min(static_cast<size_t>(16 - c.keystreamPos), length);
      xorInto(data, c.keystream + c.keystreamPos, n);
      c.keystreamPos += n;
      data += n;
      length -= n;
    }
  }

  uint64_t readPosition(rdr::InStream& is) {
    uint64_t v = is.readU64();
    // A larger value would make 16 - pos wrap around and let later calls index past the block.
    if (v > 16) throw plat::Exception("EAX state: bad block position");
    return v;
  }

}

namespace crypto {

  void EaxContext::initKey(const uint8_t* key, size_t length) {
    end();
    mbedtls_aes_init(&aes);
    setKey(&aes, key, length);
    uint8_t l[16] = {};
    encryptBlock(&aes, l, l);
    // l is now the encryption of the zero block; b is twice and p four times that value in the
    // field.
    dbl(l, b);
    dbl(b, p);
    plat::wipe(l, sizeof(l));
  }

  void EaxContext::initMessage(const uint8_t* nonce, size_t length) {
    uint64_t pos;
    startMac(nonceMac, &pos, 0);
    absorb(&aes, nonceMac, &pos, nonce, length);
    finishMac(&aes, nonceMac, pos, b, p);
    startMac(headerMac, &headerPos, 1);
    startMac(textMac, &textPos, 2);
    // No keystream exists yet: 16 makes the first text byte encrypt the counter, which starts as
    // the finished nonce MAC.
    keystreamPos = 16;
    memcpy(counter, nonceMac, 16);
  }

  void EaxContext::authHeader(const uint8_t* data, size_t length) {
    absorb(&aes, headerMac, &headerPos, data, length);
  }

  void EaxContext::encrypt(uint8_t* data, size_t length) {
    applyKeystream(*this, data, length);
    // The text MAC covers ciphertext, so it runs after the keystream here and before it in
    // decrypt(), where the data is overwritten in place.
    absorb(&aes, textMac, &textPos, data, length);
  }

  void EaxContext::decrypt(uint8_t* data, size_t length) {
    absorb(&aes, textMac, &textPos, data, length);
    applyKeystream(*this, data, length);
  }

  void EaxContext::computeTag(uint8_t* output, size_t length) {
    PLAT_ASSERT(length <= 16);
    // Both MACs are finished in place, so a second call for the same message would give a
    // different tag.
    finishMac(&aes, headerMac, headerPos, b, p);
    finishMac(&aes, textMac, textPos, b, p);
    for (size_t i = 0; i < length; i++) output[i] = nonceMac[i] ^ headerMac[i] ^ textMac[i];
  }

  void EaxContext::end() {
    plat::wipe(this, sizeof(*this));
  }

  void EaxContext::saveState(rdr::OutStream& os) const {
    const mbedtls_aes_context* ctx = &aes;
    // The stream holds no pointer, only buf, so the schedule must begin at the start of buf for
    // restoreState() to find it.
    PLAT_ASSERT(ctx->rk == ctx->buf);
    for (const uint8_t* block : {counter, keystream, headerMac, textMac, nonceMac, b, p})
      os.writeBytes(block, 16);
    os.writeU32(static_cast<uint32_t>(ctx->nr));
    os.writeBytes(ctx->buf, sizeof(ctx->buf));
    os.writeU64(headerPos);
    os.writeU64(keystreamPos);
    os.writeU64(textPos);
  }

  void EaxContext::restoreState(rdr::InStream& is) {
    // Reading into a local copy leaves this object unchanged if the stream throws or a value is
    // refused. The fields must be read in the order in which saveState() writes them.
    EaxContext restored;
    for (uint8_t* block : {restored.counter, restored.keystream, restored.headerMac,
                           restored.textMac, restored.nonceMac, restored.b, restored.p}) {
      for (int i = 0; i < 16; i++) block[i] = is.readU8();
    }
    uint32_t rounds = is.readU32();
    if (rounds != 10 && rounds != 12 && rounds != 14)
      throw plat::Exception("EAX state: bad round count");
    restored.aes.nr = static_cast<int>(rounds);
    // The schedule words travel as raw memory, so a saved state fits only a build with the same
    // byte order and buf size.
    uint8_t* words = reinterpret_cast<uint8_t*>(restored.aes.buf);
    for (size_t i = 0; i < sizeof(restored.aes.buf); i++) words[i] = is.readU8();
    restored.headerPos = readPosition(is);
    restored.keystreamPos = readPosition(is);
    restored.textPos = readPosition(is);

    // The AES code builds its tables on the first key schedule of the
    // process; a restored schedule skips that step.
    mbedtls_aes_context scratch;
    mbedtls_aes_init(&scratch);
    const uint8_t zeroKey[16] = {};
    mbedtls_aes_setkey_enc(&scratch, zeroKey, 128);
    mbedtls_aes_free(&scratch);

    *this = restored;
    // rk must point into this object's own buf, which a plain copy of the struct can't arrange.
    aes.rk = aes.buf;
    restored.end();
  }

  void aesEncryptBlock(const uint8_t* key, size_t keyLength, const uint8_t* input,
                       uint8_t* output) {
    mbedtls_aes_context scratch;
    mbedtls_aes_init(&scratch);
    setKey(&scratch, key, keyLength);
    encryptBlock(&scratch, input, output);
    plat::wipe(&scratch, sizeof(scratch));
  }

}
