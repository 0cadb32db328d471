#include "lib1/rdr/FdInStream.h"

#include "lib1/plat/FdReady.h"

#include <cerrno>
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
    if (!plat::waitFdReady(fd, write, timeoutMs)) throw plat::TimedOut();
  }

}
