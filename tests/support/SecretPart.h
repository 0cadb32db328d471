#ifndef TESTS_SUPPORT_SECRETPART_H
#define TESTS_SUPPORT_SECRETPART_H

#include <cstddef>
#include <cstring>

namespace zortest {

// A secret part for tests of parameters whose values hold one: the text
// between the first ':' and the last '@', as in "user:password@host".
inline bool passwordBeforeAt(const char* value, size_t& start, size_t& length) {
  const char* at = strrchr(value, '@');
  const char* colon = at ? static_cast<const char*>(memchr(value, ':', at - value)) : nullptr;
  if (!colon || colon + 1 == at) return false;
  start = static_cast<size_t>(colon + 1 - value);
  length = static_cast<size_t>(at - colon - 1);
  return true;
}

} // namespace zortest

#endif
