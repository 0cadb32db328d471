#ifndef LIB2_WVW_TEXTSHORTENING_H
#define LIB2_WVW_TEXTSHORTENING_H

namespace wvw {

  // The text less its last count characters, ended by "…"; count 0 copies.
  // Whole UTF-8 characters only. Owned by the caller (delete[]).
  char* truncateText(const char* text, int count);
  // Longer than 5 bytes.
  bool isLongText(const char* text);

}

#endif
