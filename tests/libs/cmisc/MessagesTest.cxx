#include "libs/cmisc/Messages.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

  TEST(CmiscMessages, EveryKeyInFourLanguagesRegisteredOnce) {
    cmisc::MessageCatalogue again, andAgain;
    // 258 keys, the one of the failure to start a new viewer, and the
    // options dialog's two parameters.
    std::map<std::string, size_t> expected{{"de", 261}, {"en", 261}, {"es", 261}, {"fr", 261}};
    EXPECT_EQ(expected, zortest::registeredTexts("cmisc_"));
  }

  TEST(CmiscMessages, TranslationsKeepMarkersAndPlaceholders) {
    for (const char* language : {"de", "es", "fr"})
      EXPECT_EQ(std::vector<std::string>{}, zortest::markerMismatches("cmisc_", language))
        << language;
  }

  TEST(CmiscMessages, GermanFirstThenEnglishThenTheKey) {
    cmisc::MessageCatalogue registrar;
    loc::LocaleSetter german("de:en");
    EXPECT_STREQ("Unverschlüsselte Verbindung", LOC_TRANSLATE("cmisc_secnfn_unencrypted"));
    EXPECT_STREQ("Verschlüsselte Verbindung (%D Bit)", LOC_TRANSLATE_RAW("cmisc_secnfn_encrypted"));
    // Keys differ by case only in their area: lookups are exact.
    EXPECT_STRNE(LOC_TRANSLATE("cmisc_tcpConnect_tip"),
                 LOC_TRANSLATE("cmisc_tcpconnect_param_proxytype"));
    EXPECT_STREQ("cmisc_tcpconnect_tip", LOC_TRANSLATE("cmisc_tcpconnect_tip"));
  }

}
