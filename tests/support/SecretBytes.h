#ifndef TESTS_SUPPORT_SECRETBYTES_H
#define TESTS_SUPPORT_SECRETBYTES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zortest {

// Whether the bytes lie anywhere in the process's writable memory other
// than at needle itself. The unused stack below the caller is cleared
// first (see the source).
bool foundInWritableMemory(const uint8_t* needle, size_t length);

// Random bytes a test hides from itself: they live only in a private
// read-only mapping, which the search above skips, so every copy it finds
// is one the code under test made. Their text form is NUL-terminated.
class SecretBytes {
public:
  enum Kind { Letters, Binary };
  SecretBytes(size_t length, Kind kind);
  // The lowercase hex text of other's bytes.
  static SecretBytes hexOf(const SecretBytes& other);
  ~SecretBytes();
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept;

  const uint8_t* data() const { return bytes; }
  const char* c_str() const { return reinterpret_cast<const char*>(bytes); }
  size_t size() const { return length; }
  // Appends the bytes to a file straight from the mapping.
  void appendTo(int fd) const;
  // Whether any of its pieces of window bytes (its first, its next, ...,
  // the last one ending at its end) lies in writable memory. A copy in
  // freed memory may have lost its first bytes to the allocator, so the
  // bytes are not looked for whole.
  bool foundElsewhere(size_t window = 16) const;

private:
  SecretBytes(size_t length, const uint8_t* source, Kind kind);
  uint8_t* bytes;
  size_t length;
  size_t mapped;
};

} // namespace zortest

#endif
