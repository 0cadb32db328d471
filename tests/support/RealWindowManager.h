#ifndef TESTS_SUPPORT_REALWINDOWMANAGER_H
#define TESTS_SUPPORT_REALWINDOWMANAGER_H

#include "tests/support/ScratchDir.h"

#include <chrono>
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

  // Maps a plain window of a client of its own, as any other application
  // would, and waits until the manager has framed it: whether it did
  // within the deadline. The window is gone again on return.
  bool managesANewWindow(std::chrono::milliseconds deadline);

private:
  ScratchDir home{"zorWm"};
  std::string display_;
  pid_t pid = -1;
};

} // namespace zortest

#endif
