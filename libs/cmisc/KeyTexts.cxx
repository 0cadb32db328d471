/*
 * Turns a key's hash into the two texts shown to the user; without a hash both stay unset.
 */
#include "libs/cmisc/KeyTexts.h"

#include "lib1/plat/DString.h"
#include "lib2/crypto/Catchphrase.h"
#include "lib2/crypto/PublicKeyHash.h"

namespace cmisc {

  KeyTexts::KeyTexts(const crypto::PublicKeyHash* hash) {
    if (!hash) return;
    signature = plat::String(hash->text());
    plat::DString phrase(64);
    crypto::makeCatchphrase(phrase, 8, hash->digest().data());
    catchphrase = plat::String(phrase.str());
  }

}
