/*
 * Computes HMAC by hashing the inner pad and the message, then the outer pad and that digest. Both
 * pads are stored, so reset() starts another message under the same key without deriving them
 * again. After finish(), call reset() or setKey() before the next update(). A message in progress
 * can be saved and restored, pads included.
 */
#include "lib2/crypto/HmacSha.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <cstring>

namespace crypto {

  HmacSha::HmacSha(int digestBits, size_t keyLength, const void* key) : sha(digestBits) {
    // These are the pads of an all-zero key, in force when key is null.
    memset(innerPad, 0x36, sizeof(innerPad));
    memset(outerPad, 0x5c, sizeof(outerPad));
    if (key) setKey(keyLength, key);
    else reset();
  }

  HmacSha::~HmacSha() {
    plat::wipe(innerPad, sizeof(innerPad));
    plat::wipe(outerPad, sizeof(outerPad));
  }

  void HmacSha::setKey(size_t keyLength, const void* key) {
    size_t block = static_cast<size_t>(sha.blockLength());
    uint8_t padded[128] = {};
    // Only a key longer than the block is hashed: with SHA-256 a 64-byte key is used as it is, a
    // 65-byte key becomes 32 bytes and zeros.
    if (keyLength > block) {
      sha.reset();
      sha.update(keyLength, key);
      sha.finish(padded, sizeof(padded));
    } else if (keyLength) {
      memcpy(padded, key, keyLength);
    }
    for (size_t i = 0; i < sizeof(padded); i++) {
      innerPad[i] = padded[i] ^ 0x36;
      outerPad[i] = padded[i] ^ 0x5c;
    }
    plat::wipe(padded, sizeof(padded));
    reset();
  }

  void HmacSha::reset() {
    sha.reset();
    sha.update(static_cast<size_t>(sha.blockLength()), innerPad);
  }

  void HmacSha::update(size_t length, const void* data) {
    sha.update(length, data);
  }

  void HmacSha::finish(void* output, size_t outputSize) {
    uint8_t inner[64];
    sha.finish(inner, sizeof(inner));
    sha.reset();
    sha.update(static_cast<size_t>(sha.blockLength()), outerPad);
    sha.update(static_cast<size_t>(sha.length()), inner);
    plat::wipe(inner, sizeof(inner));
    sha.finish(output, outputSize);
  }

  void HmacSha::saveState(rdr::OutStream& os) const {
    sha.saveState(os);
    os.writeBytes(innerPad, sizeof(innerPad));
    os.writeBytes(outerPad, sizeof(outerPad));
  }

  void HmacSha::restoreState(rdr::InStream& is) {
    sha.restoreState(is);
    for (uint8_t& b : innerPad) b = is.readU8();
    for (uint8_t& b : outerPad) b = is.readU8();
  }

}
