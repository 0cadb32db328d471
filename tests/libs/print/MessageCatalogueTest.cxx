/*
 * Checks that creating several catalogues registers the print messages once, and that the four
 * languages cover the same keys with valid UTF-8 texts.
 */
#include "libs/print/MessageCatalogue.h"

#include "lib1/plat/Messages.h"
#include "lib1/plat/Utf8.h"
#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

TEST(MessageCatalogue, ThirtyOneKeysInFourLanguagesRegisteredOnce) {
  print::MessageCatalogue another;
  print::MessageCatalogue yetAnother;
  std::map<std::string, size_t> expected{{"de", 31}, {"en", 31}, {"es", 31}, {"fr", 31}};
  EXPECT_EQ(expected, zortest::registeredTexts("print_"));
  std::map<std::string, std::set<std::string>> keys;
  for (const plat::MessageTable* t : plat::messageTables())
    for (size_t i = 0; i < t->count; i++)
      if (std::string(t->messages[i].key).rfind("print_", 0) == 0) {
        EXPECT_TRUE(plat::isValidUtf8(t->messages[i].text)) << t->messages[i].key;
        keys[t->language].insert(t->messages[i].key);
      }
  // Equal counts do not prove equal keys: a language with one misspelt key would still have 31
  // texts, so each set is compared with the English one.
  EXPECT_EQ(keys["en"], keys["de"]);
  EXPECT_EQ(keys["en"], keys["es"]);
  EXPECT_EQ(keys["en"], keys["fr"]);
}
