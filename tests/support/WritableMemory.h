#ifndef TESTS_SUPPORT_WRITABLEMEMORY_H
#define TESTS_SUPPORT_WRITABLEMEMORY_H

#include <cstddef>
#include <cstdint>

namespace zortest {

// Whether the bytes lie anywhere in the process's writable memory, freed
// and stack memory included, other than at needle itself.
bool foundInWritableMemory(const uint8_t* needle, size_t length);

// A secret for such a search: random lower-case hex digits made straight
// into a page of their own that is then made read-only, so that the search
// finds only the copies the code under test made.
class SecretText {
public:
  explicit SecretText(size_t length);
  ~SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  // NUL-terminated.
  const char* text() const { return page; }
  size_t length() const { return size; }
  // Whether a copy lies in writable memory; choose a length above 32.
  bool foundInWritableMemory() const;

private:
  char* page;
  size_t size;
  size_t mapped;
};

} // namespace zortest

#endif
