/*
 * Waits on one descriptor with select against a single deadline: the start time is read once, and
 * the time left is worked out again after each interrupted wait.
 */
#include "lib1/plat/FdReady.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/Time.h"

#include <cerrno>
#include <sys/select.h>

namespace plat {

  bool waitFdReady(int fd, bool write, int timeoutMs) {
    // An fd_set has no room for descriptors from FD_SETSIZE up; FD_SET would write outside it.
    if (fd >= FD_SETSIZE) throw SystemException("select", EMFILE);
    int64_t start = monotonicTime();
    int left = timeoutMs;
    for (;;) {
      // select overwrites the set and may change the timeout, so both are filled afresh on each
      // turn.
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(fd, &fds);
      struct timeval tv;
      if (left >= 0) {
        tv.tv_sec = left / 1000;
        tv.tv_usec = (left % 1000) * 1000;
      }
      int n = select(fd + 1, write ? nullptr : &fds, write ? &fds : nullptr, nullptr,
                     left >= 0 ? &tv : nullptr);
      if (n > 0) return true;
      if (n == 0) return false;
      if (errno != EINTR) throw SystemException("select", errno);
      if (timeoutMs >= 0) {
        int64_t spent = (monotonicTime() - start) / ticksPerMs;
        left = spent >= timeoutMs ? 0 : timeoutMs - static_cast<int>(spent);
      }
    }
  }

}
