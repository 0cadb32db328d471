/*
 * Checks which plural form a language tag and a count select, which forms a range of counts can
 * need, and how the form is joined to a key. The tables cover one, two or no distinctions by
 * count.
 */
#include "lib1/loc/PluralRule.h"

#include <gtest/gtest.h>

#include <climits>

TEST(PluralRule, FormForCount) {
  struct Case {
    const char* tag;
    int count;
    const char* form;
  } cases[] = {
    {"en", 1, "sing"},       {"en", 0, "zeromany"},   {"de_DE", 2, "zeromany"},
    {"en", -1, "zeromany"},  {"fr", 0, "zerosing"},   {"fr_CA", 1, "zerosing"},
    {"fr", 2, "many"},       {"fr", -1, "many"},      {"pt_BR", 0, "zerosing"},
    {"pt", 0, "zeromany"},   {"pt_PT", 1, "sing"},    {"ja_JP", 5, "singplural"},
    {"zh", 1, "singplural"}, {"FR", 0, "zeromany"},
  };
  // Negative counts take the plural form, as "en" with -1 gives zeromany. Tags are case-sensitive:
  // "FR" with 0 gives zeromany, where "fr" gives zerosing.
  for (const Case& c : cases)
    EXPECT_STREQ(c.form, loc::pluralRule(c.tag).formFor(c.count)) << c.tag << " " << c.count;
}

TEST(PluralRule, FormsNeededForRange) {
  struct Case {
    const char* tag;
    int lowest, highest;
    std::vector<std::string> keys;
  } cases[] = {
    {"en", INT_MIN, INT_MAX, {"k_sing", "k_zeromany"}},
    {"en", 2, INT_MAX, {"k_zeromany"}},
    {"en", 1, 1, {"k_sing"}},
    {"fr", INT_MIN, INT_MAX, {"k_zerosing", "k_many"}},
    {"fr", 2, INT_MAX, {"k_many"}},
    {"fr", 0, 1, {"k_zerosing"}},
    {"ko", 0, 10, {"k_singplural"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    // Only forms some count in the range can reach are listed: "en" from 2 up needs no k_sing.
    loc::pluralRule(c.tag).formsForRange("k", c.lowest, c.highest, keys);
    EXPECT_EQ(c.keys, keys) << c.tag << " " << c.lowest << ".." << c.highest;
  }
}

TEST(PluralRule, KeyIsCutTo255Bytes) {
  std::string longKey(300, 'a');
  // 300 bytes plus "_sing" would make 305.
  EXPECT_EQ(255u, loc::pluralKey(longKey.c_str(), "sing").size());
  EXPECT_EQ("x_many", loc::pluralKey("x", "many"));
}
