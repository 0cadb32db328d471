/*
 * Checks how a list of locales becomes the order in which translations are searched. splitLocales
 * cuts the text at colons, drops encodings, modifiers and duplicates and adds default countries;
 * expandLocales then adds bare languages and English.
 */
#include "lib1/loc/LocaleList.h"

#include "Names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LocaleList, SplitNormalisesEveryEntry) {
  struct Case {
    const char* list;
    Names expected;
  } cases[] = {
    {"de", {"de_DE"}},
    {"pt", {"pt_BR"}},
    {"de-AT.UTF-8@euro", {"de_AT"}},
    {"en_GB:fr", {"en_GB", "fr_FR"}},
    {"xx", {"xx"}},
    {"DE", {"DE"}},  // the country table is case-sensitive
    {"de.UTF-8", {"de_DE"}},
    {"de_", {"de"}},  // an empty country counts as given
    {"fr::fr_FR:", {"fr_FR"}},
    {"", {}},
    {"zh:zz", {"zh_CN", "zz"}},
  };
  for (const Case& c : cases) {
    plat::StringList out;
    // Duplicates are found after the country is added: in "fr::fr_FR:" the first entry becomes
    // fr_FR, so the later one is dropped along with the empty ones.
    loc::splitLocales(c.list, out);
    EXPECT_EQ(c.expected, names(out)) << c.list;
  }
}

TEST(LocaleList, SpecialPairGivesTheSystemCountry) {
  plat::StringList out;
  // The pair replaces the default country for a bare "de"; "de_CH" names its own and keeps it.
  loc::splitLocales("de:fr:de_CH", out, "de", "AT");
  EXPECT_EQ((Names{"de_AT", "fr_FR", "de_CH"}), names(out));
}

TEST(LocaleList, ExpandAddsBareLanguagesAndEnglish) {
  struct Case {
    Names list;
    Names expected;
  } cases[] = {
    {{"de_DE", "en_US"}, {"de_DE", "de", "en_US", "en"}},
    {{"pt_BR", "pt", "en_US"}, {"pt_BR", "pt", "en_US", "en"}},
    {{"fr_FR", "de_DE"}, {"fr_FR", "fr", "de_DE", "de", "en_US", "en"}},
    {{"en", "xx"}, {"en", "xx", "en_US"}},
    {{}, {"en_US", "en"}},
  };
  for (const Case& c : cases) {
    plat::StringList in, out;
    for (const std::string& s : c.list) in.emplace_back(s.c_str());
    // Names that are already there aren't added again, so {"en", "xx"} gains just en_US.
    loc::expandLocales(in, out);
    EXPECT_EQ(c.expected, names(out));
  }
}

TEST(LocaleList, DefaultCountryTable) {
  EXPECT_STREQ("ZA", loc::defaultCountry("af"));
  EXPECT_STREQ("CN", loc::defaultCountry("zh"));
  EXPECT_STREQ("NO", loc::defaultCountry("nn"));
  EXPECT_EQ(nullptr, loc::defaultCountry("xx"));
  EXPECT_EQ(nullptr, loc::defaultCountry("EN"));
  EXPECT_EQ(nullptr, loc::defaultCountry(""));
}
