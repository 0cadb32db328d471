/*
 * Hashes an identity with SHA-1 and derives the short text from the digest, replacing both on each
 * set.
 */
#include "lib2/crypto/PublicKeyHash.h"

#include "lib1/plat/Hex.h"
#include "lib2/crypto/Sha.h"

namespace crypto {

  PublicKeyHash::PublicKeyHash(size_t length, const void* bytes) {
    set(length, bytes);
  }

  void PublicKeyHash::set(size_t length, const void* bytes) {
    Sha sha(160);
    sha.update(length, bytes);
    digest_.assign(nullptr, 0, 20);
    sha.finish(digest_.data(), 20);
    // 8 bytes give 16 hex digits, 23 characters with dashes.
    text_ = plat::binToHex(8, digest_.data());
    plat::insertEvery(text_, '-', 2);
  }

}
