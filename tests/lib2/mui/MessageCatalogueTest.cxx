/*
 * Checks the dialog texts in German, English, Spanish and French: how many are registered, what a
 * lookup falls back to, and whether translations keep the parts that code relies on. Each
 * LocaleSetter sits in its own scope, so a lookup uses the language of the setter alive at that
 * moment.
 */
#include "lib2/mui/MessageCatalogue.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

  TEST(MuiMessageCatalogue, FourLanguagesOfEveryKeyRegisteredOnce) {
    // Two catalogues exist at once here, yet each language must still count 43. A new key needs a
    // text in all four languages and a higher number here.
    mui::MessageCatalogue again, andAgain;
    std::map<std::string, size_t> expected{{"de", 43}, {"en", 43}, {"es", 43}, {"fr", 43}};
    EXPECT_EQ(expected, zortest::registeredTexts("mui_"));
  }

  TEST(MuiMessageCatalogue, LanguagesFallBackToEnglish) {
    {
      loc::LocaleSetter french("fr");
      EXPECT_STREQ("Rétablir la valeur par défaut", LOC_TRANSLATE("mui_parameditor_reset_btn"));
    }
    {
      loc::LocaleSetter none("xx");
      EXPECT_STREQ("Reset to default", LOC_TRANSLATE("mui_parameditor_reset_btn"));
      // A key without any text comes back as itself.
      EXPECT_STREQ("mui_no_such_key", LOC_TRANSLATE("mui_no_such_key"));
    }
  }

  // Every translation keeps the mnemonic marker, the argument and the
  // policy text's twin.
  TEST(MuiMessageCatalogue, TranslationsKeepMarkersAndArguments) {
    for (const char* language : {"de", "es", "fr"}) {
      SCOPED_TRACE(language);
      loc::LocaleSetter setter(language);
      for (const char* key : {"mui_loggingsection_custom", "mui_loggingsection_default",
                              "mui_loggingsection_full", "mui_loggingsection_open"})
        EXPECT_NE(nullptr, strchr(LOC_TRANSLATE(key), '&')) << key;
      EXPECT_NE(nullptr, strstr(LOC_TRANSLATE_RAW("mui_loggingsection_outputinfo_fmt"), "%S"));
      // Numbered arguments may be reordered by a translation, so each is searched for on its own.
      for (const char* argument : {"%1$S", "%2$S", "%3$S"})
        EXPECT_NE(nullptr, strstr(LOC_TRANSLATE_RAW("mui_loggingsection_unusable_value_fmt"), argument));
      for (const char* argument : {"%1$S", "%2$S"})
        EXPECT_NE(nullptr, strstr(LOC_TRANSLATE_RAW("mui_loggingsection_unwritable_fmt"), argument));
      EXPECT_STREQ(LOC_TRANSLATE("mui_parameditor_help_policy"),
                   LOC_TRANSLATE("mui_parameditor_help_policy_overridden"));
      // Without this, a language that silently fell back to English could pass the checks above.
      EXPECT_STRNE("Reset to default", LOC_TRANSLATE("mui_parameditor_reset_btn"));
    }
  }

}
