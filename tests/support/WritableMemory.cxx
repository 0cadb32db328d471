#include "tests/support/WritableMemory.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace zortest {

// Reads freed and poisoned memory on purpose, so the sanitizer must not
// watch it; its own shadow, a reservation of terabytes, holds no program
// data and is skipped by size.
__attribute__((no_sanitize("address"))) bool foundInWritableMemory(const uint8_t* needle,
                                                                   size_t length) {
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

SecretText::SecretText(size_t length) : size(length) {
  const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapped = (length + pageSize) / pageSize * pageSize;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::runtime_error("mmap");
  page = static_cast<char*>(p);
  std::random_device seed;
  std::mt19937 random(seed());
  for (size_t i = 0; i < length; i++) page[i] = "0123456789abcdef"[random() % 16];
  page[length] = '\0';
  mprotect(page, mapped, PROT_READ);
}

SecretText::~SecretText() { munmap(page, mapped); }

bool SecretText::foundInWritableMemory() const {
  // The allocator keeps its own records in the first bytes of a freed
  // block, so a copy that began one is looked for by its tail.
  const size_t skip = size > 32 ? 16 : 0;
  return zortest::foundInWritableMemory(reinterpret_cast<const uint8_t*>(page) + skip,
                                        size - skip);
}

} // namespace zortest
