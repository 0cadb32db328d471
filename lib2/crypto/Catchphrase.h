#ifndef LIB2_CRYPTO_CATCHPHRASE_H
#define LIB2_CRYPTO_CATCHPHRASE_H

#include <cstddef>

namespace plat { class DString; }

namespace crypto {

  // Words for identity bytes, the same as the server's administration
  // shows: each 4 bytes give three words, a last group of 1 to 3 bytes as
  // many words; sentences of three words.
  int catchphraseWordCount(size_t length);
  // The table index of the word at position, 0 outside the phrase.
  int catchphraseWordIndex(const unsigned char* bytes, size_t length, int position);
  const char* catchphraseWord(const unsigned char* bytes, size_t length, int position);
  void makeCatchphrase(plat::DString& output, size_t length, const unsigned char* bytes);

}

#endif
