/*
 * Turns byte strings into word phrases and compares them with fixed texts, then checks the word
 * counts and the bounds of the word index. One of the inputs is the start of a public key hash.
 */
#include "lib1/plat/DString.h"
#include "lib2/crypto/Catchphrase.h"
#include "lib2/crypto/PublicKeyHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string phrase(const std::vector<unsigned char>& bytes) {
  plat::DString out;
  crypto::makeCatchphrase(out, bytes.size(), bytes.data());
  return out.str();
}

}

TEST(Catchphrase, GivesThePhrasesTheServerShows) {
  crypto::PublicKeyHash abc(3, "abc");
  std::vector<unsigned char> abcDigest(abc.digest().data(), abc.digest().data() + 8);
  // Four bytes make one sentence of three words, so eight equal bytes say the same sentence twice,
  // and no bytes give an empty phrase.
  const struct {
    std::vector<unsigned char> bytes;
    const char* phrase;
  } cases[] = {
    {{'a', 'b', 'c'}, "Hazard velvet jet."},
    {{0, 1, 2, 3, 4, 5, 6, 7}, "Battery cinema Alex. Madonna letter aroma."},
    {std::vector<unsigned char>(8, 0xff), "Natural analyze verbal. Natural analyze verbal."},
    {abcDigest, "Anatomy Italian igloo. Vital game solid."},
    {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.phrase, phrase(c.bytes));

  // Word counts: one byte one word, five bytes a sentence and a word.
  for (size_t length = 1; length <= 5; length++) {
    std::string p = phrase(std::vector<unsigned char>(length, 0x41));
    // Single spaces separate the words, so there is one more word than spaces.
    size_t words = std::count(p.begin(), p.end(), ' ') + 1;
    EXPECT_EQ(static_cast<size_t>(crypto::catchphraseWordCount(length)), words) << p;
    EXPECT_EQ('.', p.back()) << p;
  }
  EXPECT_EQ(1, crypto::catchphraseWordCount(1));
  EXPECT_EQ(4, crypto::catchphraseWordCount(5));
  // Eight bytes give six words, numbered 0 to 5. An index past either end gives 0.
  EXPECT_EQ(0, crypto::catchphraseWordIndex(abcDigest.data(), 8, 6));
  EXPECT_EQ(0, crypto::catchphraseWordIndex(abcDigest.data(), 8, -1));
}
