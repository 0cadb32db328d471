/*
 * Copies a plat::StringList into a vector of std::string that gtest can compare and print whole.
 */
#ifndef TESTS_LIB1_LOC_NAMES_H
#define TESTS_LIB1_LOC_NAMES_H

#include "lib1/plat/String.h"

#include <string>
#include <vector>

typedef std::vector<std::string> Names;

// A string list as comparable values.
inline Names names(const plat::StringList& list) {
  Names out;
  // A null entry becomes "(null)", since a std::string cannot be built from null.
  for (const plat::String& s : list) out.push_back(s.get() ? s.get() : "(null)");
  return out;
}

#endif
