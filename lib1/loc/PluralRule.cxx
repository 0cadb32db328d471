/*
 * Chooses the plural form for a count by language and builds the key that form is stored under.
 * pluralRule returns one of three shared objects without state. TransMap::findPlural asks it first
 * for the forms a whole range needs, then for the form of the actual count, so formFor and
 * formsForRange must agree within a rule.
 */
#include "lib1/loc/PluralRule.h"

#include "lib1/loc/LocaleList.h"

#include <cstdio>

namespace {

  bool contains(int lowest, int highest, int n) { return lowest <= n && n <= highest; }

  // English, German, Spanish and every language without a rule of its own.
  class DefaultRule : public loc::PluralRule {
  public:
    const char* formFor(int count) const override { return count == 1 ? "sing" : "zeromany"; }
    // The range 1..1 needs only "sing", 2..5 only "zeromany" and 0..5 both.
    void formsForRange(const char* key, int lowest, int highest,
                       std::vector<std::string>& keys) const override {
      if (contains(lowest, highest, 1)) keys.push_back(loc::pluralKey(key, "sing"));
      if (!(lowest == 1 && highest == 1)) keys.push_back(loc::pluralKey(key, "zeromany"));
    }
  };

  // 0 and 1 share the singular.
  class FrenchRule : public loc::PluralRule {
  public:
    const char* formFor(int count) const override {
      return count == 0 || count == 1 ? "zerosing" : "many";
    }
    void formsForRange(const char* key, int lowest, int highest,
                       std::vector<std::string>& keys) const override {
      // An empty range needs no form; without this test 5..3 would still ask for "many".
      if (lowest > highest) return;
      if (contains(lowest, highest, 0) || contains(lowest, highest, 1))
        keys.push_back(loc::pluralKey(key, "zerosing"));
      // Negative counts are "many" too, in step with formFor.
      if (lowest < 0 || highest > 1) keys.push_back(loc::pluralKey(key, "many"));
    }
  };

  class SingleFormRule : public loc::PluralRule {
  public:
    const char* formFor(int) const override { return "singplural"; }
    void formsForRange(const char* key, int, int, std::vector<std::string>& keys) const override {
      keys.push_back(loc::pluralKey(key, "singplural"));
    }
  };

  const DefaultRule defaultRule;
  const FrenchRule frenchRule;
  const SingleFormRule singleFormRule;

}

namespace loc {

  const PluralRule& pluralRule(const char* tag) {
    LocaleParts parts(tag);
    const std::string& lang = parts.language;
    // "pt_BR" counts like French, while plain "pt" gets the default rule.
    if (lang == "fr" || (lang == "pt" && parts.hasCountry && parts.country == "BR"))
      return frenchRule;
    if (lang == "ja" || lang == "vi" || lang == "ko" || lang == "zh") return singleFormRule;
    return defaultRule;
  }

  std::string pluralKey(const char* key, const char* form) {
    char buf[256];
    snprintf(buf, sizeof(buf), "%s_%s", key ? key : "", form);
    return buf;
  }

}
