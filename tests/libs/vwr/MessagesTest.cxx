/*
 * Looks up viewer messages by key under several locales and checks the translated text, the
 * fallback to English and a replacement read from a file. The tables and the search path are
 * shared by the whole process, so the tests limit locale changes to a scope and put the search
 * path back.
 */
#include "libs/vwr/Messages.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/Messages.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

  const char* text(const char* key) { return loc::translate(key, __FILE__, __LINE__, false); }

}

TEST(VwrMessages, LanguagesFallBackToEnglish) {
  struct Case {
    const char* locales;
    const char* closed;
    const char* unexpected;
  } cases[] = {
    {"de_DE", "Zor Viewer geschlossen", "Die Verbindung wurde unerwartet beendet."},
    {"fr_FR", "Zor Viewer s'est fermé", "Fermeture inattendue de la connexion."},
    {"es_ES", "Zor Viewer cerrado", "La conexión se ha cerrado de forma inesperada."},
    {"pt_BR", "Zor Viewer closed", "The connection closed unexpectedly."},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so the lookup after the loop runs without any of these
    // locales.
    loc::LocaleSetter setter(c.locales);
    EXPECT_STREQ(c.closed, text("vwr_viewer_closed")) << c.locales;
    EXPECT_STREQ(c.unexpected, text("vwr_conn_close_unexpected")) << c.locales;
  }
  EXPECT_STREQ("Unknown connection string", text("vwr_unknown_connection_method"));
}

TEST(VwrMessages, RegisteredOnceHoweverOftenAsked) {
  // Both this object and the call below ask for registration again; the English text must still be
  // found in one table only.
  vwr::MessageCatalogue again;
  vwr::registerTranslations();
  int english = 0;
  for (const plat::MessageTable* t : plat::messageTables())
    for (size_t i = 0; i < t->count; i++)
      if (strcmp(t->messages[i].key, "vwr_viewer_closed") == 0) english += strcmp(t->language, "en") == 0;
  EXPECT_EQ(1, english);
}

TEST(VwrMessages, OverrideFileReplacesAText) {
  zortest::ScratchDir dir("vwrMessages");
  dir.write("strings.xa_XA.po", "msgid \"vwr_viewer_closed\"\nmsgstr \"Viewer gone\"\n");
  plat::StringList path;
  path.emplace_back(dir.path().c_str());
  loc::Localize::instance().setSearchPath(path);
  {
    loc::LocaleSetter setter("xa_XA");
    EXPECT_STREQ("Viewer gone", text("vwr_viewer_closed"));
  }
  // The Localize instance outlives the test, while the scratch directory does not, so the path
  // must not stay set.
  loc::Localize::instance().setSearchPath(plat::StringList());
}
