// Every catalogue the viewer links, this library's own among them: the
// test program links the viewer's whole library closure, so its static
// initialisers register the same tables as the program's.
#include "lib1/plat/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

  bool endsWith(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
  }

  // French counts 0 with 1, so its plural keys end in "_zerosing" and
  // "_many" where English has "_sing" and "_zeromany".
  std::string englishKey(const std::string& key, const std::string& language) {
    if (language != "fr") return key;
    if (endsWith(key, "_zerosing")) return key.substr(0, key.size() - 9) + "_sing";
    if (endsWith(key, "_many")) return key.substr(0, key.size() - 5) + "_zeromany";
    return key;
  }

  // One library's tables: each registers its English table first, then the
  // others of the same catalogue.
  struct Catalogue {
    std::string name;  // its first key's prefix, e.g. "gaxVwr"
    std::vector<const plat::MessageTable*> tables;
  };

  std::vector<Catalogue> registeredCatalogues() {
    std::vector<Catalogue> catalogues;
    for (const plat::MessageTable* t : plat::messageTables()) {
      if (strcmp(t->language, "en") == 0 || catalogues.empty()) {
        std::string first = t->count ? t->messages[0].key : "";
        catalogues.push_back({first.substr(0, first.find('_')), {}});
      }
      catalogues.back().tables.push_back(t);
    }
    return catalogues;
  }

  std::set<std::string> keys(const plat::MessageTable* t, std::vector<std::string>* twice) {
    std::set<std::string> out;
    for (size_t i = 0; i < t->count; i++) {
      std::string key = englishKey(t->messages[i].key, t->language);
      if (!out.insert(key).second) twice->push_back(key);
    }
    return out;
  }

  std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += " " + n;
    return out;
  }

}

TEST(Messages, EveryLinkedCatalogueIsCompleteInGermanSpanishAndFrench) {
  std::vector<Catalogue> catalogues = registeredCatalogues();
  std::set<std::string> names;
  for (const Catalogue& c : catalogues) names.insert(c.name);
  // The viewer's own and those of the libraries below it that show text.
  for (const char* expected : {"plat", "os", "loc", "io", "http", "crypto", "tx", "wvw", "ui",
                               "mui", "rfb", "rfbsec", "vwr", "product", "zeroconf", "gaxVwr",
                               "cmisc", "chat", "ft", "print", "sso"})
    EXPECT_EQ(1u, names.count(expected)) << expected << " catalogue not registered";

  for (const Catalogue& c : catalogues) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(4u, c.tables.size());
    std::vector<std::string> twice;
    std::set<std::string> english = keys(c.tables[0], &twice);
    EXPECT_STREQ("en", c.tables[0]->language);
    std::set<std::string> languages;
    for (size_t i = 1; i < c.tables.size(); i++) {
      const plat::MessageTable* t = c.tables[i];
      languages.insert(t->language);
      std::set<std::string> translated = keys(t, &twice);
      std::vector<std::string> missing, extra;
      for (const std::string& k : english)
        if (!translated.count(k)) missing.push_back(k);
      for (const std::string& k : translated)
        if (!english.count(k)) extra.push_back(k);
      EXPECT_TRUE(missing.empty()) << t->language << " lacks" << listed(missing);
      EXPECT_TRUE(extra.empty()) << t->language << " has unknown" << listed(extra);
    }
    EXPECT_EQ(std::set<std::string>({"de", "es", "fr"}), languages);
    EXPECT_TRUE(twice.empty()) << "keys given twice:" << listed(twice);
  }
}
