#ifndef TESTS_SUPPORT_REALWINDOWMANAGER_H
#define TESTS_SUPPORT_REALWINDOWMANAGER_H

#include "tests/support/ScratchDir.h"

#include <string>
#include <sys/types.h>

namespace zortest {

// The Debian package's EWMH window manager (openbox) on a test display,
// with a scratch home of its own: started on construction and ready once
// it has announced itself on the root window; stopped and reaped on
// destruction.
class RealWindowManager {
public:
  // Throws std::runtime_error when it does not come up.
  explicit RealWindowManager(const std::string& display);
  ~RealWindowManager();
  RealWindowManager(const RealWindowManager&) = delete;
  RealWindowManager& operator=(const RealWindowManager&) = delete;

private:
  ScratchDir home{"zorWm"};
  pid_t pid = -1;
};

} // namespace zortest

#endif
