#ifndef LIB1_LOC_TRANSMAP_H
#define LIB1_LOC_TRANSMAP_H

#include "lib1/plat/String.h"

#include <map>

namespace loc {

  class PluralRule;
  class Translation;

  // The catalogue seen through one language list: every key mapped to the
  // text of the first language of the list that has it, so a lookup is one
  // search. There is one map for the process and, while a locale setter
  // with a language list is active, one for that thread. Entries and
  // locales are guarded by the catalogue mutex.
  class TransMap {
  public:
    // Becomes the calling thread's current map until it is destroyed.
    TransMap();
    // Must be the calling thread's current map; the previous one returns.
    ~TransMap();
    TransMap(const TransMap&) = delete;
    TransMap& operator=(const TransMap&) = delete;

    static TransMap& process();
    // The thread's own map when it has one, else the process map.
    static TransMap& current();

    Translation* find(const char* key) const;
    Translation* findPlural(const char* key, int count, int lowest, int highest) const;
    bool hasPluralForms(const PluralRule& rule, const char* key, int lowest, int highest) const;

    bool isProcess() const { return processMap; }

    TransMap* previous;
    std::map<const char*, Translation*, plat::StrLess> entries;
    plat::StringList locales;

  private:
    struct ProcessTag {};
    explicit TransMap(ProcessTag);
    bool processMap;
  };

}

#endif
