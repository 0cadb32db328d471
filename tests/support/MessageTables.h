#ifndef TESTS_SUPPORT_MESSAGETABLES_H
#define TESTS_SUPPORT_MESSAGETABLES_H

#include "lib1/plat/Messages.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>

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
