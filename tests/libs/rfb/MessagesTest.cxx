/*
 * Looks up rfb message texts by key in a chosen language and compares them with the exact wording
 * expected, then checks that registering the tables again adds nothing. A LocaleSetter is made
 * before each lookup, and text() hands the key to LOC_TRANSLATE. No test registers tables before
 * its lookups, so they rely on the tables being there already.
 */
#include "libs/rfb/Messages.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  const char* text(const char* key) { return LOC_TRANSLATE(key); }

  TEST(RfbMessages, LanguagesWithEnglishFallback) {
    {
      loc::LocaleSetter french("fr");
      EXPECT_STREQ("Aucun type de sécurité correspondant", text("rfb_cprotoprev5_nomatchingsectypes"));
    }
    {
      loc::LocaleSetter unknown("xx");
      EXPECT_STREQ("No matching security types", text("rfb_cprotoprev5_nomatchingsectypes"));
    }
    loc::LocaleSetter german("de");
    EXPECT_STREQ("Zeitüberschreitung beim Warten auf Antwort auf Keep-Alive-Nachricht",
                 text("rfb_connection_no_keep_alive_response"));
  }

  TEST(RfbMessages, QuotesAndDoubleSpacesAreKept) {
    loc::LocaleSetter english("en");
    EXPECT_STREQ("Timed out waiting for response to \"keep alive\" message",
                 text("rfb_connection_no_keep_alive_response"));
    EXPECT_STREQ("Zor Viewer has no cipher suites configured.  Please check Zor Viewer "
                 "configuration and try again.",
                 text("rfb_cprotov5_no_ciphers"));
  }

  // Every language blames the viewer's own configuration for missing
  // cipher suites, never the server's.
  TEST(RfbMessages, NoCiphersTextNamesTheViewerInEveryLanguage) {
    for (const char* language : {"en", "de", "es", "fr"}) {
      SCOPED_TRACE(language);
      loc::LocaleSetter setter(language);
      std::string t = text("rfb_cprotov5_no_ciphers");
      EXPECT_NE(std::string::npos, t.find("Zor Viewer"));
      EXPECT_EQ(std::string::npos, t.find("Server"));
    }
  }

  TEST(RfbMessages, LaterCallsRegisterNothing) {
    // The count is compared with itself rather than with a fixed number, so tables from other code
    // in the test program do not matter. It holds only if the rfb tables were registered before
    // this line.
    size_t before = plat::messageTables().size();
    rfb::initMessages();
    rfb::initMessages();
    EXPECT_EQ(before, plat::messageTables().size());
  }

}
