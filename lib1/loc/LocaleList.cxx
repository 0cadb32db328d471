/*
 * Turns locale lists into a search order for translations. splitLocales cuts a list at the colons,
 * takes each name apart with LocaleParts and puts it back together with normaliseLocale, which
 * supplies a missing country; expandLocales then adds the bare languages and the English fallback.
 */
#include "lib1/loc/LocaleList.h"

#include <cstring>

namespace {

  struct CountryEntry {
    const char* language;
    const char* country;
  };

  // Sorted by language for binary search.
  const CountryEntry defaultCountries[] = {
    {"af", "ZA"}, {"be", "BY"}, {"bg", "BG"}, {"ca", "ES"}, {"cs", "CZ"}, {"da", "DK"},
    {"de", "DE"}, {"dz", "BT"}, {"el", "GR"}, {"en", "US"}, {"es", "ES"}, {"et", "EE"},
    {"fa", "IR"}, {"fi", "FI"}, {"fo", "FO"}, {"fr", "FR"}, {"ga", "IE"}, {"gu", "IN"},
    {"he", "IL"}, {"hi", "IN"}, {"hr", "HR"}, {"hu", "HU"}, {"hy", "AM"}, {"is", "IS"},
    {"it", "IT"}, {"iu", "CA"}, {"ja", "JP"}, {"ka", "GE"}, {"ko", "KR"}, {"lt", "LT"},
    {"lv", "LV"}, {"mk", "MK"}, {"mr", "IN"}, {"mt", "MT"}, {"nb", "NO"}, {"ne", "NP"},
    {"nl", "NL"}, {"nn", "NO"}, {"pl", "PL"}, {"pt", "BR"}, {"ro", "RO"}, {"ru", "RU"},
    {"sk", "SK"}, {"sl", "SI"}, {"sr", "RS"}, {"sv", "SE"}, {"th", "TH"}, {"to", "TO"},
    {"tr", "TR"}, {"uk", "UA"}, {"ur", "PK"}, {"uz", "UZ"}, {"vi", "VN"}, {"zh", "CN"},
  };

}

namespace loc {

  // "de_DE.UTF-8" gives "de" and "DE"; "sr@latin" gives "sr" without a country. A null name leaves
  // both parts empty.
  LocaleParts::LocaleParts(const char* name) : hasCountry(false) {
    if (!name) return;
    size_t langLen = strcspn(name, "_-.@");
    language.assign(name, langLen);
    char sep = name[langLen];
    if (sep == '_' || sep == '-') {
      const char* c = name + langLen + 1;
      country.assign(c, strcspn(c, ".@"));
      hasCountry = true;
    }
  }

  // Searches the half-open range [lo, hi), so new table entries must keep the strcmp order.
  const char* defaultCountry(const char* language) {
    if (!language) return nullptr;
    size_t lo = 0, hi = sizeof(defaultCountries) / sizeof(defaultCountries[0]);
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      int c = strcmp(language, defaultCountries[mid].language);
      if (c == 0) return defaultCountries[mid].country;
      if (c < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    return nullptr;
  }

  // A null country asks for the default, while an empty one means none: "de" becomes "de_DE", but
  // "de_" becomes "de". A language with no known country stays bare.
  plat::String normaliseLocale(const char* language, const char* country,
                               const char* specialLanguage, const char* specialCountry,
                               char separator) {
    if (!language || !*language) return plat::String();
    if (!country) {
      if (specialLanguage && specialCountry && strcmp(language, specialLanguage) == 0)
        country = specialCountry;
      else
        country = defaultCountry(language);
    }
    std::string result(language);
    if (country && *country) {
      result += separator;
      result += country;
    }
    return plat::String(result.c_str());
  }

  // "de:fr:de_DE" appends "de_DE" and "fr_FR", as duplicates are recognised after normalising.
  // Empty elements normalise to null and are skipped.
  void splitLocales(const char* list, plat::StringList& out,
                    const char* specialLanguage, const char* specialCountry) {
    if (!list) return;
    const char* p = list;
    for (;;) {
      const char* colon = strchr(p, ':');
      std::string element(p, colon ? static_cast<size_t>(colon - p) : strlen(p));
      LocaleParts parts(element.c_str());
      plat::String name = normaliseLocale(parts.language.c_str(),
                                          parts.hasCountry ? parts.country.c_str() : nullptr,
                                          specialLanguage, specialCountry);
      if (!name.isNull()) plat::addUnique(out, name);
      if (!colon) break;
      p = colon + 1;
    }
  }

  // "de_DE", "fr_FR" becomes "de_DE", "de", "fr_FR", "fr", "en_US", "en", so each language is
  // tried in full before the next one.
  void expandLocales(const plat::StringList& list, plat::StringList& out) {
    for (const plat::String& entry : list) {
      if (entry.isNull()) continue;
      plat::addUnique(out, entry);
      LocaleParts parts(entry);
      if (parts.hasCountry) plat::addUnique(out, parts.language.c_str());
    }
    plat::addUnique(out, "en_US");
    plat::addUnique(out, "en");
  }

}
