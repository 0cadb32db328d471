#ifndef LIB2_CRYPTO_EAXCONTEXT_H
#define LIB2_CRYPTO_EAXCONTEXT_H

#include <mbedtls/aes.h>

#include <cstddef>
#include <cstdint>

namespace rdr { class InStream; class OutStream; }

namespace crypto {

  // EAX mode over AES (OMAC1 with tweaks 0 for the nonce, 1 for the header,
  // 2 for the text), with every running value in this one plain context so
  // that a message in progress can be saved and restored byte for byte.
  struct EaxContext {
    uint8_t counter[16];
    uint8_t keystream[16];
    uint8_t headerMac[16];
    uint8_t textMac[16];
    uint8_t nonceMac[16];
    uint8_t b[16];  // L doubled once
    uint8_t p[16];  // L doubled twice
    mbedtls_aes_context aes;
    // Bytes used of headerMac, keystream and textMac; 16 means the next
    // byte opens a new block.
    uint64_t headerPos;
    uint64_t keystreamPos;
    uint64_t textPos;

    // Key length 16 or 32.
    void initKey(const uint8_t* key, size_t length);
    void initMessage(const uint8_t* nonce, size_t length);
    void authHeader(const uint8_t* data, size_t length);
    void encrypt(uint8_t* data, size_t length);
    void decrypt(uint8_t* data, size_t length);
    // Completes both MACs; writes the first length (at most 16) tag bytes.
    void computeTag(uint8_t* output, size_t length);
    // Zeroes every byte.
    void end();

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);
  };

  // Encrypts one 16-byte block under a 16- or 32-byte key.
  void aesEncryptBlock(const uint8_t* key, size_t keyLength, const uint8_t* input,
                       uint8_t* output);

}

#endif
