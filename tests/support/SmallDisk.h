#ifndef TESTS_SUPPORT_SMALLDISK_H
#define TESTS_SUPPORT_SMALLDISK_H

#include "tests/support/ScratchDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zortest {

// A file system of a few bytes for one test, to fill: a size-limited tmpfs
// mounted on a fresh folder, which needs root. Mounted in a mount namespace
// of the test process's own where it can be, so that it cannot outlive the
// process; unmounted on destruction in any case.
class SmallDisk {
public:
  explicit SmallDisk(uint64_t bytes);
  // A ramfs instead, which reports no sizes at all: 0 blocks, 0 free.
  struct NoSizes {};
  explicit SmallDisk(NoSizes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // False when the file system could not be mounted; why() says why.
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return dir_.path(); }
  std::string at(const std::string& name) const { return dir_.at(name); }
  std::vector<std::string> names() const { return dir_.names(); }
  // Bytes an ordinary user may still write.
  uint64_t available() const;
  // Writes a file that takes every byte left but leave (whole pages);
  // true once exactly that much is free.
  bool fill(const std::string& name, uint64_t leave = 0) const;

private:
  void mount(const char* type, const std::string& options);

  ScratchDir dir_{"zorSmallDisk"};
  bool mounted_ = false;
  std::string why_;
};

} // namespace zortest

#endif
