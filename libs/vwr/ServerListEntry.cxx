/*
 * Matches typed text against the start of a row's lower-cased display name; a null search text
 * matches every row.
 */
#include "libs/vwr/ServerListEntry.h"

#include <cctype>
#include <cstring>

namespace vwr {

  std::string lowerDisplayName(ServerListEntry& entry) {
    const char* name = entry.displayName();
    std::string lower(name ? name : "");
    // The cast matters because tolower() is undefined for most negative values.
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower;
  }

  bool ServerListEntry::matches(const char* searchText) {
    if (!searchText) return true;
    return lowerDisplayName(*this).compare(0, strlen(searchText), searchText) == 0;
  }

}
