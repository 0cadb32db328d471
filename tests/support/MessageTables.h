#ifndef TESTS_SUPPORT_MESSAGETABLES_H
#define TESTS_SUPPORT_MESSAGETABLES_H

#include "lib1/plat/Messages.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zortest {

  // How many texts each language's registered tables hold for the keys
  // beginning with prefix; a language registered twice counts twice.
  inline std::map<std::string, size_t> registeredTexts(const char* prefix) {
    std::map<std::string, size_t> counts;
    for (const plat::MessageTable* t : plat::messageTables())
      for (size_t i = 0; i < t->count; i++)
        if (strncmp(t->messages[i].key, prefix, strlen(prefix)) == 0) counts[t->language]++;
    return counts;
  }

  // The texts of one language whose mnemonic markers, placeholders or line
  // breaks differ from the English text of the same key.
  inline std::vector<std::string> markerMismatches(const char* prefix, const char* language) {
    auto shape = [](const char* text) {
      std::string s;
      for (const char* p = text; *p; p++)
        if (*p == '&' || *p == '\n' || (*p == '%' && p[1])) s += *p == '%' ? *++p : *p;
      return s;
    };
    std::map<std::string, std::string> english;
    for (const plat::MessageTable* t : plat::messageTables())
      if (strcmp(t->language, "en") == 0)
        for (size_t i = 0; i < t->count; i++) english[t->messages[i].key] = shape(t->messages[i].text);
    std::vector<std::string> bad;
    for (const plat::MessageTable* t : plat::messageTables())
      if (strcmp(t->language, language) == 0)
        for (size_t i = 0; i < t->count; i++) {
          const plat::Message& m = t->messages[i];
          if (strncmp(m.key, prefix, strlen(prefix)) == 0 && english[m.key] != shape(m.text))
            bad.push_back(m.key);
        }
    return bad;
  }

  // The text a language's registered tables hold for key; empty without one.
  inline std::string registeredText(const char* language, const char* key) {
    for (const plat::MessageTable* t : plat::messageTables())
      if (strcmp(t->language, language) == 0)
        for (size_t i = 0; i < t->count; i++)
          if (strcmp(t->messages[i].key, key) == 0) return t->messages[i].text;
    return std::string();
  }

}

#endif
