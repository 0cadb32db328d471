/*
 * Checks that the chat texts are registered once per key in each of four languages, and that the
 * language order decides which is used.
 */
#include "libs/chat/MessageCatalogue.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

  TEST(ChatMessageCatalogue, EveryKeyInFourLanguagesRegisteredOnce) {
    // Constructing further catalogues must not add texts: each language stays at 31.
    chat::MessageCatalogue again, andAgain;
    std::map<std::string, size_t> expected{{"de", 31}, {"en", 31}, {"es", 31}, {"fr", 31}};
    EXPECT_EQ(expected, zortest::registeredTexts("chat_"));
    for (const char* language : {"de", "es", "fr"})
      EXPECT_EQ(std::vector<std::string>{}, zortest::markerMismatches("chat_", language))
        << language;
  }

  TEST(ChatMessageCatalogue, GermanBeforeEnglish) {
    chat::MessageCatalogue registrar;
    // English is listed second, so the German text has to win.
    loc::LocaleSetter german("de:en");
    EXPECT_STREQ("Senden", LOC_TRANSLATE("chat_cchatgui_send"));
    EXPECT_STREQ("%S (lokal)", LOC_TRANSLATE_RAW("chat_chatwindowimpl_local_format"));
  }

}
