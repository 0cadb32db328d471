#ifndef LIB1_LOC_PLURALRULE_H
#define LIB1_LOC_PLURALRULE_H

#include <string>
#include <vector>

namespace loc {

  // How a language picks the plural form of a counted text. A plural text
  // is stored under "<key>_<form>", one key per form.
  class PluralRule {
  public:
    virtual ~PluralRule() {}
    virtual const char* formFor(int count) const = 0;
    // Appends the plural key of every form a count in lowest..highest can
    // take.
    virtual void formsForRange(const char* key, int lowest, int highest,
                               std::vector<std::string>& keys) const = 0;
  };

  // The rule of a language tag such as "fr_CA" or "pt_BR".
  const PluralRule& pluralRule(const char* tag);

  // "<key>_<form>", cut to 255 bytes.
  std::string pluralKey(const char* key, const char* form);

}

#endif
