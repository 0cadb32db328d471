/*
 * Runs AES-GCM for one direction of a record stream. A record is processed either in steps, with
 * begin, update and finish, or at once with seal; both paths use the current nonce and then
 * advance it. The state can be saved even within a record, so restoring rebuilds the keyed context
 * and puts the running values back into it.
 */
#include "lib2/crypto/RecordGcm.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/MbedTlsException.h"
#include "lib2/crypto/RecordCounter.h"

#include <mbedtls/aes.h>

#include <cstring>
#include <initializer_list>

namespace {

  void check(int ret, const char* call) {
    if (ret != 0) throw crypto::MbedTlsException(call, ret);
  }

  // The generic cipher layer holds its context as a void pointer; the cast is right because setKey
  // selects no cipher but AES.
  const mbedtls_aes_context* keySchedule(const mbedtls_gcm_context& gcm) {
    return static_cast<const mbedtls_aes_context*>(gcm.cipher_ctx.cipher_ctx);
  }

  void readBlock(rdr::InStream& is, uint8_t* block, size_t length) {
    for (size_t i = 0; i < length; i++) block[i] = is.readU8();
  }

}

namespace crypto {

  RecordGcm::RecordGcm() : nonce() {
    mbedtls_gcm_init(&gcm);
  }

  RecordGcm::~RecordGcm() {
    mbedtls_gcm_free(&gcm);
    plat::wipe(nonce, sizeof(nonce));
  }

  void RecordGcm::setKey(const plat::MBuf<unsigned char>& key, const uint8_t initialNonce[12]) {
    PLAT_ASSERT((key.length() == 16) || (key.length() == 32));
    check(mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.data(),
                             static_cast<unsigned int>(key.length() * 8)),
          "mbedtls_gcm_setkey");
    // Stored only once the key is accepted, so a failing call keeps the previous nonce.
    memcpy(nonce, initialNonce, sizeof(nonce));
  }

  void RecordGcm::useNonce() {
    incrementCounter(nonce, sizeof(nonce));
  }

  void RecordGcm::begin(int mode, const uint8_t* header) {
    // The two length bytes are authenticated but not encrypted. The nonce advances only after
    // success: FF 00 00 ... is followed by 00 01 00 ....
    check(mbedtls_gcm_starts(&gcm, mode, nonce, sizeof(nonce), header, 2), "mbedtls_gcm_starts");
    useNonce();
  }

  void RecordGcm::update(const uint8_t* input, size_t length, uint8_t* output) {
    // mbedtls requires every piece except a record's last to be a multiple of 16 bytes.
    check(mbedtls_gcm_update(&gcm, length, input, output), "mbedtls_gcm_update");
  }

  void RecordGcm::finish(uint8_t tag[16]) {
    check(mbedtls_gcm_finish(&gcm, tag, 16), "mbedtls_gcm_finish");
  }

  void RecordGcm::seal(const uint8_t* header, uint8_t* payload, size_t length, uint8_t tag[16]) {
    check(mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, length, nonce, sizeof(nonce), header,
                                    2, payload, payload, 16, tag),
          "mbedtls_gcm_crypt_and_tag");
    useNonce();
  }

  // The key is saved as the start of its schedule (which is the key
  // itself) and set again on restore, which rebuilds the hash-key tables;
  // then the running values of the record in progress follow.
  void RecordGcm::saveState(rdr::OutStream& os) const {
    os.writeBytes(nonce, sizeof(nonce));
    // Before any setKey cipher_info is null; 0 bits are then written and no key bytes follow.
    int bits = gcm.cipher_ctx.cipher_info ? gcm.cipher_ctx.key_bitlen : 0;
    os.writeU32(static_cast<uint32_t>(bits));
    if (bits) {
      const mbedtls_aes_context* ctx = keySchedule(gcm);
      // Reading the key from buf is right only while the schedule starts there. GCM runs AES
      // forwards for both directions, so this is an encryption schedule even when decrypting.
      PLAT_ASSERT(ctx->rk == ctx->buf);
      os.writeBytes(ctx->buf, static_cast<size_t>(bits / 8));
    }
    os.writeU64(gcm.len);
    os.writeU64(gcm.add_len);
    os.writeBytes(gcm.base_ectr, sizeof(gcm.base_ectr));
    os.writeBytes(gcm.y, sizeof(gcm.y));
    os.writeBytes(gcm.buf, sizeof(gcm.buf));
    os.writeU8(static_cast<uint8_t>(gcm.mode));
  }

  // All values are read into locals and checked first, so short or malformed input throws while
  // the current context is still intact. The order of reads must match saveState.
  void RecordGcm::restoreState(rdr::InStream& is) {
    uint8_t restoredNonce[12];
    readBlock(is, restoredNonce, sizeof(restoredNonce));
    uint32_t bits = is.readU32();
    if (bits != 0 && bits != 128 && bits != 256) throw plat::Exception("GCM state: bad key size");
    plat::MBuf<unsigned char> key(static_cast<int>(bits / 8), true);
    readBlock(is, key.data(), static_cast<size_t>(key.length()));
    uint64_t len = is.readU64(), addLen = is.readU64();
    uint8_t baseEctr[16], y[16], buf[16];
    readBlock(is, baseEctr, 16);
    readBlock(is, y, 16);
    readBlock(is, buf, 16);
    int mode = is.readU8();
    if (mode != MBEDTLS_GCM_ENCRYPT && mode != MBEDTLS_GCM_DECRYPT)
      throw plat::Exception("GCM state: bad mode");

    // Starts from an empty context, which also drops the old key when the saved state has none.
    mbedtls_gcm_free(&gcm);
    mbedtls_gcm_init(&gcm);
    if (bits) setKey(key, restoredNonce);
    // Needed when bits is 0, since setKey has not run then.
    memcpy(nonce, restoredNonce, sizeof(nonce));
    // These follow the reinitialisation above, which zeroes the whole context.
    gcm.len = len;
    gcm.add_len = addLen;
    memcpy(gcm.base_ectr, baseEctr, 16);
    memcpy(gcm.y, y, 16);
    memcpy(gcm.buf, buf, 16);
    gcm.mode = mode;
    for (uint8_t* block : {baseEctr, y, buf}) plat::wipe(block, 16);
  }

}
