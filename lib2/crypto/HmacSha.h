#ifndef LIB2_CRYPTO_HMACSHA_H
#define LIB2_CRYPTO_HMACSHA_H

#include "lib2/crypto/Sha.h"

#include <cstdint>

namespace crypto {

  // HMAC over a SHA digest. The pad blocks are computed once per key.
  class HmacSha {
  public:
    explicit HmacSha(int digestBits, size_t keyLength = 0, const void* key = nullptr);
    ~HmacSha();
    HmacSha(const HmacSha&) = delete;
    HmacSha& operator=(const HmacSha&) = delete;

    int length() const { return sha.length(); }
    int blockLength() const { return sha.blockLength(); }

    void setKey(size_t keyLength, const void* key);
    // Starts a new message under the same key.
    void reset();
    void update(size_t length, const void* data);
    // Writes the tag; reset() before the next message.
    void finish(void* output, size_t outputSize);

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    Sha sha;
    uint8_t innerPad[128];
    uint8_t outerPad[128];
  };

}

#endif
