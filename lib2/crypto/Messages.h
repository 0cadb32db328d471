#ifndef LIB2_CRYPTO_MESSAGES_H
#define LIB2_CRYPTO_MESSAGES_H

namespace crypto {

  // Adds the crypto library's texts; every source file of the library
  // that shows text calls it, effective once.
  void registerTranslations();

}

#endif
