/*
 * Checks which message tables the file-transfer catalogue registers and how a number of files is
 * worded per language. The tables are picked by key out of the global list, while the plural forms
 * are looked up under a locale set for a scope.
 */
#include "libs/ft/MessageCatalogue.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Utf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace {

  // Tells the tables by their first key; the count is tested before it because an empty table has
  // no first key.
  std::vector<const plat::MessageTable*> ftTables() {
    std::vector<const plat::MessageTable*> found;
    for (const plat::MessageTable* t : plat::messageTables())
      if (t->count && strncmp(t->messages[0].key, "ft_", 3) == 0) found.push_back(t);
    return found;
  }

}

TEST(MessageCatalogue, FiftyOneKeysInFourLanguagesRegisteredOnce) {
  ft::MessageCatalogue another;
  ft::MessageCatalogue yetAnother;
  std::vector<const plat::MessageTable*> tables = ftTables();
  ASSERT_EQ(4u, tables.size());
  std::set<std::string> languages, keys;
  for (const plat::MessageTable* t : tables) {
    languages.insert(t->language);
    EXPECT_EQ(51u, t->count) << t->language;
    for (size_t i = 0; i < t->count; i++) {
      EXPECT_TRUE(plat::isValidUtf8(t->messages[i].text)) << t->messages[i].key;
      keys.insert(t->messages[i].key);
    }
  }
  EXPECT_EQ((std::set<std::string>{"de", "en", "es", "fr"}), languages);
  // With 51 keys per table and 53 in the union, each language lacks two keys that another has.
  EXPECT_EQ(53u, keys.size());
}

TEST(MessageCatalogue, OneFileIsSingularOnlyInEnglish) {
  // The %D stays in the result: the call picks the form and does not fill in the number.
  auto files = [](int n) {
    return std::string(loc::translatePlural("ft_shareproxy_num_files", n, 0, INT_MAX, __FILE__, __LINE__));
  };
  {
    loc::LocaleSetter english("en");
    EXPECT_EQ("%D files", files(0));
    EXPECT_EQ("%D file", files(1));
    EXPECT_EQ("%D files", files(2));
  }
  loc::LocaleSetter french("fr");
  EXPECT_EQ("%D fichier", files(0));
  EXPECT_EQ("%D fichier", files(1));
  EXPECT_EQ("%D fichiers", files(2));
}
