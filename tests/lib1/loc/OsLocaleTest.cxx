/*
 * Checks how locale names are split, classified, accepted and turned into a language list. The
 * results partly depend on which locales the machine has installed, so systemHas() asks setlocale
 * first and the tests pick the expected value from its answer. LANGUAGE and the process locale are
 * shared by the whole process. The helpers here therefore save them and put them back, and one
 * test checks that the probing code does so too.
 */
#include "lib1/loc/unix/OsLocale.h"

#include "tests/support/LogCapture.h"
#include "Names.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

using zortest::LogCapture;

namespace {

  // Sets LANGUAGE for one test and puts the old value back.
  class LanguageEnv {
  public:
    explicit LanguageEnv(const char* value) {
      const char* old = getenv("LANGUAGE");
      hadOld = old != nullptr;
      // The text is copied because the pointer from getenv may no longer hold the old value after
      // setenv.
      if (old) saved = old;
      if (value)
        setenv("LANGUAGE", value, 1);
      else
        unsetenv("LANGUAGE");
    }
    ~LanguageEnv() {
      if (hadOld)
        setenv("LANGUAGE", saved.c_str(), 1);
      else
        unsetenv("LANGUAGE");
    }

  private:
    bool hadOld;
    std::string saved;
  };

  bool systemHas(const char* name) {
    // A std::string is needed here: the next setlocale call may overwrite the buffer that this one
    // returned.
    std::string saved = setlocale(LC_ALL, nullptr);
    bool ok = setlocale(LC_CTYPE, name) != nullptr;
    setlocale(LC_ALL, saved.c_str());
    return ok;
  }

}

TEST(OsLocale, CodesetKinds) {
  struct Case {
    const char* codeset;
    int kind;
  } cases[] = {
    {"UTF-8", loc::CodesetUtf8},         {"utf8", loc::CodesetUtf8},
    {"ISO-8859-1", loc::CodesetLatin1},  {"ISO-8859-15", loc::CodesetLatin1},
    {"iso88591", loc::CodesetLatin1},    {"ANSI_X3.4-1968", loc::CodesetAscii},
    {"US-ASCII", loc::CodesetAscii},     {"646", loc::CodesetAscii},
    {"ISO_646.IRV:1991", loc::CodesetAscii}, {"EUC-JP", loc::CodesetUnknown},
    {"ISO-8859-2", loc::CodesetUnknown}, {"", loc::CodesetUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, loc::codesetKind(c.codeset)) << c.codeset;
}

TEST(OsLocale, ProbingLeavesTheProcessLocaleAlone) {
  std::string before = setlocale(LC_ALL, nullptr);
  std::string languageCountry, modifier;
  EXPECT_EQ(loc::CodesetAscii, loc::detectCodeset("C", languageCountry, modifier));
  EXPECT_EQ("C", languageCountry);
  // No system has xx_YY, so the kind is unknown although the name itself says ISO-8859-1. The name
  // is still split into its parts.
  EXPECT_EQ(loc::CodesetUnknown, loc::detectCodeset("xx_YY.ISO-8859-1@euro", languageCountry, modifier));
  EXPECT_EQ("xx_YY", languageCountry);
  EXPECT_EQ("euro", modifier);
  EXPECT_EQ(before, setlocale(LC_ALL, nullptr));
}

TEST(OsLocale, CPrefersAUtf8Spelling) {
  loc::OsLocale out;
  // "C" exists on every system, so a refusal here ends the test.
  ASSERT_TRUE(loc::checkOsLocale("C", out));
  if (systemHas("C.UTF-8")) {
    EXPECT_STREQ("C.UTF-8", out.name.get());
    EXPECT_EQ(loc::CodesetUtf8, out.kind);
  } else {
    EXPECT_STREQ("C", out.name.get());
    EXPECT_EQ(loc::CodesetAscii, out.kind);
  }
}

TEST(OsLocale, UnknownNamesAreRefusedEveryTime) {
  // The start value "keep" shows that a refused name leaves the result untouched.
  loc::OsLocale out("keep", 0);
  EXPECT_FALSE(loc::checkOsLocale("xx_YY", out));
  // The second call must give the same refusal as the first.
  EXPECT_FALSE(loc::checkOsLocale("xx_YY", out));
  EXPECT_STREQ("keep", out.name.get());
}

TEST(OsLocale, LanguageListFromTheEnvironment) {
  struct Case {
    const char* messagesName;  // as setlocale reported it; null: none
    const char* language;      // LANGUAGE; null: unset
    std::vector<std::string> list;
  } cases[] = {
    {"de_AT.UTF-8", "de:fr", {"de_AT", "fr_FR"}},
    {"de_DE.UTF-8", nullptr, {"de_DE"}},
    {"de_DE.UTF-8", "", {"de_DE"}},
    {"de@euro", nullptr, {"de"}},
    {"C", "fr", {}},           // LANGUAGE counts only outside "C"
    {"C", nullptr, {}},
    {nullptr, "es:pt", {"es_ES", "pt_BR"}},
    {nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    LanguageEnv env(c.language);
    plat::StringList list;
    loc::OsLocale os;
    // The return value tells whether the list got any entry. For example "de_AT.UTF-8" with
    // "de:fr" gives de_AT and fr_FR: the plain "de" adds no de_DE beside the de_AT already there.
    EXPECT_EQ(!c.list.empty(), loc::localesForMessagesName(c.messagesName, os, list));
    EXPECT_EQ(c.list, names(list)) << (c.messagesName ? c.messagesName : "(none)");
    // With no name, or one this system lacks, os must end up as what checkOsLocale gives for "C".
    if (!c.messagesName || !systemHas(c.messagesName)) {
      loc::OsLocale fallback;
      loc::checkOsLocale("C", fallback);
      EXPECT_STREQ(fallback.name.get(), os.name.get());
    }
  }
}

TEST(OsLocale, ChoosingLogsEveryRefusedName) {
  LogCapture log("Localize");
  plat::StringList list;
  list.emplace_back("xx_YY");
  list.emplace_back("C");
  // xx_YY is refused and logged, then "C" is taken and becomes the process locale compared below.
  loc::chooseOsLocale(list);
  EXPECT_TRUE(log.has("No OS support for locale \"xx_YY\"", 30));
  loc::OsLocale c;
  loc::checkOsLocale("C", c);
  EXPECT_STREQ(c.name.get(), loc::processOsLocale().name.get());
}
