#ifndef LIB1_LOC_LOCALELIST_H
#define LIB1_LOC_LOCALELIST_H

#include "lib1/plat/String.h"

#include <string>

// Language lists: "de_DE:fr" style texts, their normal form and the
// fallback chain a translation map is built for.
namespace loc {

  // The parts of one locale name: the language before the first of "_-.@",
  // and the country after a '_' or '-' up to '.' or '@' (codeset and
  // modifier dropped). hasCountry is false when no '_' or '-' followed the
  // language; the country may be empty when it is true.
  struct LocaleParts {
    explicit LocaleParts(const char* name);
    std::string language;
    std::string country;
    bool hasCountry;
  };

  // The usual country of a two-letter language ("de" -> "DE"), or null.
  // Exact, case-sensitive comparison.
  const char* defaultCountry(const char* language);

  // language + separator + country, the country defaulting to the special
  // one for the special language, else to defaultCountry. Null for an empty
  // language.
  plat::String normaliseLocale(const char* language, const char* country,
                               const char* specialLanguage, const char* specialCountry,
                               char separator = '_');

  // Appends the normalised entries of a ':'-separated list to out, each once.
  void splitLocales(const char* list, plat::StringList& out,
                    const char* specialLanguage = nullptr,
                    const char* specialCountry = nullptr);

  // Each entry followed by its bare language, then "en_US" and "en"; each
  // string once.
  void expandLocales(const plat::StringList& list, plat::StringList& out);

}

#endif
