/*
 * Answers lookups for one language list and tracks which map each thread uses. Maps made on a
 * thread form a stack linked through previous, with threadMap at the top and the process map as
 * the fallback. Localize::rebuildTransMap fills the entries, and callers of the lookups hold the
 * catalogue mutex.
 */
#include "lib1/loc/TransMap.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/PluralRule.h"

#include <string>
#include <vector>

namespace {

  thread_local loc::TransMap* threadMap = nullptr;

}

namespace loc {

  TransMap::TransMap() : previous(threadMap), processMap(false) { threadMap = this; }

  TransMap::TransMap(ProcessTag) : previous(nullptr), processMap(true) {}

  TransMap::~TransMap() {
    if (processMap) return;
    TransMap* thrInst = threadMap;
    // Maps must be destroyed in reverse order of creation, on the thread that made them.
    PLAT_ASSERT(thrInst == this);
    threadMap = previous;
  }

  TransMap& TransMap::process() {
    static TransMap map{ProcessTag()};
    return map;
  }

  TransMap& TransMap::current() { return threadMap ? *threadMap : process(); }

  Translation* TransMap::find(const char* key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second;
  }

  bool TransMap::hasPluralForms(const PluralRule& rule, const char* key, int lowest,
                                int highest) const {
    std::vector<std::string> keys;
    rule.formsForRange(key, lowest, highest, keys);
    for (const std::string& k : keys)
      if (!find(k.c_str())) return false;
    return true;
  }

  Translation* TransMap::findPlural(const char* key, int count, int lowest, int highest) const {
    for (const plat::String& tag : locales) {
      const PluralRule& rule = pluralRule(tag);
      if (!hasPluralForms(rule, key, lowest, highest)) continue;
      // With fr first, count 0 in 0..5 needs both "_zerosing" and "_many" and returns the former;
      // if either is missing, the next tag's rule is tried.
      Translation* t = find(pluralKey(key, rule.formFor(count)).c_str());
      if (t) return t;
    }
    return nullptr;
  }

}
