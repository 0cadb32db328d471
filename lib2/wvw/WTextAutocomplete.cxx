/*
 * Lets the plain text field handle a key first and then compares the result with its list. If the
 * key left the cursor at the end of a text that reaches past the old cursor and selection, the
 * first entry that starts with it replaces the text. The added part stays selected, so the next
 * typed character overwrites it.
 */
#include "lib2/wvw/WTextAutocomplete.h"

#include <algorithm>
#include <cstring>

namespace wvw {

  namespace {
    char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  }

  void WTextAutocomplete::setCompletions(const std::vector<std::string>& list, bool cs) {
    caseSensitive = cs;
    completions.clear();
    for (const std::string& s : list) {
      // Shorter strings must come first because keyEvent takes the first match: "host" given after
      // "host1" is put before it. This comparison heeds case whatever cs says.
      auto at = std::find_if(completions.begin(), completions.end(), [&](const std::string& e) {
        return e.compare(0, s.size(), s) == 0;
      });
      completions.insert(at, s);
    }
  }

  bool WTextAutocomplete::matches(const char* a, const char* b, size_t n) const {
    for (size_t i = 0; i < n; i++) {
      if (caseSensitive ? a[i] != b[i] : lower(a[i]) != lower(b[i])) return false;
      if (!a[i]) return true;
    }
    return true;
  }

  bool WTextAutocomplete::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (!down) return WText::keyEvent(keysym, down, w);
    int c = cursor, d = selection;
    bool result = WText::keyEvent(keysym, down, w);
    int length = static_cast<int>(text.size());
    // Keeps deletions from being completed again. With "ho" completed to "host1" the selection
    // starts at 2: typing "s" gives length 3 and goes on, while Backspace gives length 2 and stops
    // here.
    if (std::min(c, c + d) >= length || selection != 0 || cursor != length) return result;
    for (const std::string& e : completions) {
      if (e.size() < static_cast<size_t>(length) ||
          !matches(e.c_str(), text.c_str(), static_cast<size_t>(length)))
        continue;
      // Takes the entry's own spelling, which may change the case of what was typed.
      setText(e.c_str(), true);
      setSelection(length, -1);
      break;
    }
    return result;
  }

}
