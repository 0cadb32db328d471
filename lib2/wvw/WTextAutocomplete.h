#ifndef LIB2_WVW_WTEXTAUTOCOMPLETE_H
#define LIB2_WVW_WTEXTAUTOCOMPLETE_H

#include "lib2/wvw/WText.h"

#include <string>
#include <vector>

namespace wvw {

  // A text field that completes what is typed at its end from a list and
  // selects the added part.
  class WTextAutocomplete : public WText {
  public:
    WTextAutocomplete(int maxLength, bool editMenuEnabled)
      : WText(maxLength, nullptr, editMenuEnabled) {}

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;

    // Each string goes before the earlier ones that extend it.
    void setCompletions(const std::vector<std::string>& list, bool caseSensitive);
    const std::vector<std::string>& getCompletions() const { return completions; }
    bool matches(const char* a, const char* b, size_t n) const;

  private:
    std::vector<std::string> completions;
    bool caseSensitive = true;
  };

}

#endif
