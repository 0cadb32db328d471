/*
 * Shortens UTF-8 text by whole characters, walking it twice: once to count the characters, once to
 * find the cut.
 */
#include "lib2/wvw/TextShortening.h"

#include "lib2/qnutil/Font.h"

#include <cstring>

namespace wvw {

  char* truncateText(const char* text, int count) {
    static const char ellipsis[] = "\xe2\x80\xa6";
    size_t length = strlen(text);
    if (count == 0) {
      char* copy = new char[length + 1];
      memcpy(copy, text, length + 1);
      return copy;
    }
    int n = 0;
    unsigned cp;
    for (const char* p = text; qnutil::nextCodePoint(p, nullptr, cp);) n++;
    // For "abcdef" and count 2, n is 6 and the cut moves 4 characters, giving "abcd…". A count of
    // n or more leaves just the ellipsis.
    const char* cut = text;
    for (int i = 0; i < n - count; i++) qnutil::nextCodePoint(cut, nullptr, cp);
    size_t kept = static_cast<size_t>(cut - text);
    char* result = new char[kept + sizeof(ellipsis)];
    memcpy(result, text, kept);
    memcpy(result + kept, ellipsis, sizeof(ellipsis));
    return result;
  }

  bool isLongText(const char* text) { return text && strlen(text) > 5; }

}
