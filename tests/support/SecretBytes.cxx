#include "tests/support/SecretBytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace zortest {

namespace {

// Zeroes the unused stack below the caller. Dead frames there hold what
// registers were spilled, the loader's lazy binding saving every vector
// register among them; the next calls write over it, so it is no copy the
// code under test keeps.
__attribute__((noinline)) void clearDeadStack() {
  char area[64 * 1024];
  memset(area, 0, sizeof area);
  __asm__ volatile("" : : "r"(area) : "memory");
}

} // namespace

// Reads freed and poisoned memory on purpose, so no sanitizer may watch
// it; a sanitizer's own shadow, a reservation of terabytes, holds no
// program data and is skipped by size.
__attribute__((no_sanitize("address", "thread"))) bool foundInWritableMemory(const uint8_t* needle,
                                                                             size_t length) {
  clearDeadStack();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uintptr_t start = 0, end = 0;
    char perms[5] = {};
    if (sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3) continue;
    if (perms[0] != 'r' || perms[1] != 'w' || end - start > (uintptr_t(1) << 36)) continue;
    std::vector<unsigned char> resident((end - start) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) continue;
    for (size_t i = 0; i < resident.size();) {
      if (!(resident[i] & 1)) {
        i++;
        continue;
      }
      size_t j = i;
      while (j < resident.size() && (resident[j] & 1)) j++;
      const uint8_t* from = reinterpret_cast<const uint8_t*>(start + i * page);
      const uint8_t* last = reinterpret_cast<const uint8_t*>(start + j * page) - length;
      for (const uint8_t* p = from; p <= last; p++) {
        if (*p != needle[0] || p == needle) continue;
        size_t k = 1;
        while (k < length && p[k] == needle[k]) k++;
        if (k == length) return true;
      }
      i = j;
    }
  }
  return false;
}

SecretBytes::SecretBytes(size_t n, Kind kind) : SecretBytes(n, nullptr, kind) {}

SecretBytes::SecretBytes(size_t n, const uint8_t* source, Kind kind) : length(n) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapped = (n + 1 + page - 1) / page * page;
  void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
  bytes = static_cast<uint8_t*>(m);
  static const char digits[] = "0123456789abcdef";
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (size_t i = 0; i < n; i++) {
    if (source)
      bytes[i] = static_cast<uint8_t>(digits[(source[i / 2] >> (i % 2 ? 0 : 4)) & 15]);
    else if (kind == Letters)
      bytes[i] = static_cast<uint8_t>(letters[random() % (sizeof letters - 1)]);
    else
      bytes[i] = static_cast<uint8_t>(random());
  }
  mprotect(bytes, mapped, PROT_READ);
}

SecretBytes SecretBytes::hexOf(const SecretBytes& other) {
  return SecretBytes(2 * other.length, other.bytes, Letters);
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
  : bytes(other.bytes), length(other.length), mapped(other.mapped) {
  other.bytes = nullptr;
  other.mapped = 0;
}

SecretBytes::~SecretBytes() {
  if (bytes) munmap(bytes, mapped);
}

bool SecretBytes::foundElsewhere(size_t window) const {
  window = std::min(window, length);
  for (size_t at = 0; at < length; at += window) {
    size_t from = std::min(at, length - window);
    if (foundInWritableMemory(bytes + from, window)) return true;
  }
  return false;
}

void SecretBytes::appendTo(int fd) const {
  if (write(fd, bytes, length) != static_cast<ssize_t>(length))
    throw std::runtime_error("writing a secret failed");
}

} // namespace zortest
