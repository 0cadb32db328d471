#include "lib1/rdr/FdInStream.h"

#include "lib1/plat/Time.h"

#include <cerrno>
#include <sys/select.h>
#include <unistd.h>

namespace rdr {

  FdInStream::FdInStream(int fd_, int timeout, int bufSize_, bool closeOnDestroy_, bool nb)
    : BufferedInStream(bufSize_), fd(fd_), closeOnDestroy(closeOnDestroy_), nonBlocking(nb),
      timedOut(false), timeoutMs(timeout) {}

  FdInStream::~FdInStream() {
    if (closeOnDestroy && fd >= 0) close(fd);
  }

  size_t FdInStream::readData(uint8_t* buf, size_t len) {
    if (timedOut) throw plat::TimedOut();
    for (;;) {
      ssize_t n = read(fd, buf, len);
      if (n > 0) return static_cast<size_t>(n);
      if (n == 0) throw EndOfStream();
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) throw plat::SystemException("read", errno);
      if (nonBlocking) return 0;
      waitForFd(fd, false, timeoutMs);
    }
  }

  void waitForFd(int fd, bool write, int timeoutMs) {
    if (fd >= FD_SETSIZE) throw plat::SystemException("select", EMFILE);
    int64_t start = plat::monotonicTime();
    int left = timeoutMs;
    for (;;) {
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
      if (n > 0) return;
      if (n == 0) throw plat::TimedOut();
      if (errno != EINTR) throw plat::SystemException("select", errno);
      if (timeoutMs >= 0) {
        int64_t spent = (plat::monotonicTime() - start) / plat::ticksPerMs;
        left = spent >= timeoutMs ? 0 : timeoutMs - static_cast<int>(spent);
      }
    }
  }

}
