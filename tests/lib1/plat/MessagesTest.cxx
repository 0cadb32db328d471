/*
 * Tests message lookup, the filling of string arguments and the replacement of the translator. The
 * table list and the installed translator are global, so the tests measure differences and put
 * back what they change.
 */
#include "lib1/plat/Messages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

  // All four tables share one key, so the text returned tells which language answered.
  const plat::Message en[] = {{"test_hello", "Hello %S"}};
  const plat::Message de[] = {{"test_hello", "Hallo %S"}};
  const plat::Message es[] = {{"test_hello", "Hola %S"}};
  const plat::Message fr[] = {{"test_hello", "Bonjour %S"}};
  PLAT_MESSAGE_TABLES(testTables, en, de, es, fr);

  // Fixed answers show that a call went through the translator, whatever its arguments.
  struct Upper : plat::Translator {
    const char* translate(const char*, const char*, int, bool) override { return "TRANSLATED"; }
    plat::String formatStrings(const char*, const char* const*, int) override { return plat::String("FORMATTED"); }
  };

}

TEST(Messages, TablesRegisterOnceAndEnglishAnswersAlone) {
  size_t before = plat::messageTables().size();
  testTables.registerOnce();
  testTables.registerOnce();
  EXPECT_EQ(before + 4, plat::messageTables().size());
  EXPECT_STREQ("Hello %S", plat::translate("test_hello", __FILE__, __LINE__, true));
  EXPECT_STREQ("Run with -help for usage.", PLAT_TEXT("plat_run_with_help"));
  // An unknown key comes back as its own text.
  EXPECT_STREQ("no_such_key", PLAT_TEXT("no_such_key"));

  size_t platTables = 0;
  for (const plat::MessageTable* t : plat::messageTables())
    for (size_t i = 0; i < t->count; i++)
      if (strcmp(t->messages[i].key, "plat_usage_label") == 0) platTables++;
  EXPECT_EQ(4u, platTables);
  plat::registerTranslations();
  EXPECT_EQ(before + 4, plat::messageTables().size());
}

TEST(Messages, FillsStringArguments) {
  struct Case { const char* text; const char* filled; };
  // With only two arguments the third %S becomes empty, leaving the trailing space. Numbered forms
  // pick by position, and %d is left untouched.
  const Case cases[] = {
    {"Bad argument '%S'.", "Bad argument 'x'."},
    {"%2$S before %1$S", "y before x"},
    {"100%% of %S and %S", "100% of x and y"},
    {"%S %S %S", "x y "},
    {"%d stays", "%d stays"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.filled, plat::formatStrings(c.text, {"x", "y"})) << c.text;
}

TEST(Messages, InstalledTranslatorAnswers) {
  Upper t;
  plat::setTranslator(&t);
  EXPECT_STREQ("TRANSLATED", PLAT_TEXT("plat_usage_label"));
  EXPECT_STREQ("FORMATTED", plat::formatStrings("%S", {"x"}));
  // The translator is a local object, so it must be removed before the test returns; null brings
  // back the built-in lookup.
  plat::setTranslator(nullptr);
  EXPECT_STREQ("Usage:", PLAT_TEXT("plat_usage_label"));
}
