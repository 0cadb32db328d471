#include "lib1/rdr/FdInStream.h"

#include "lib1/plat/FdReady.h"
#include "lib1/plat/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rdr {

  FdInStream::FdInStream(int fd_, int timeout, int bufSize_, bool closeOnDestroy_, bool nb)
    : BufferedInStream(bufSize_), fd(fd_), closeOnDestroy(closeOnDestroy_), nonBlocking(nb),
      timedOut(false), timeoutMs(timeout), observer(nullptr), kernelTimes(false) {}

  FdInStream::~FdInStream() {
    if (closeOnDestroy && fd >= 0) close(fd);
  }

  void FdInStream::setReadObserver(ReadObserver* o) {
    observer = o;
    int on = o ? 1 : 0;
    // Anything but a socket (a pipe in tests) is timed by its reads.
    kernelTimes = setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)) == 0 && o;
  }

  void FdInStream::checkDrained() {
    int waiting = 0;
    if (observer && ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0)
      observer->socketRead(0, plat::monotonicTime(), true);
  }

  int64_t FdInStream::leastRoundTrip() const {
    tcp_info info = {};
    socklen_t len = sizeof(info);
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_min_rtt) + sizeof(info.tcpi_min_rtt) || info.tcpi_min_rtt == ~0u)
      return 0;
    return static_cast<int64_t>(info.tcpi_min_rtt) * plat::ticksPerSecond / 1000000;
  }

  uint32_t FdInStream::segmentsReceived() const {
    tcp_info info = {};
    socklen_t len = sizeof(info);
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_data_segs_in) + sizeof(info.tcpi_data_segs_in))
      return 0;
    return info.tcpi_data_segs_in;
  }

  ssize_t FdInStream::receive(uint8_t* buf, size_t len, int64_t* at) {
    iovec io = {buf, len};
    union {
      cmsghdr header;
      char space[CMSG_SPACE(sizeof(timespec))];
    } control;
    msghdr msg = {};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = &control;
    msg.msg_controllen = sizeof(control);
    ssize_t n = recvmsg(fd, &msg, 0);
    if (n <= 0) return n;
    int64_t now = plat::monotonicTime();
    *at = now;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec ts;
      memcpy(&ts, CMSG_DATA(c), sizeof(ts));
      // The kernel's stamp is wall-clock time: its age moves it onto the
      // monotonic clock.
      int64_t age = plat::now() - plat::timeFromTimespec(ts.tv_sec, ts.tv_nsec);
      *at = now - std::max<int64_t>(age, 0);
    }
    return n;
  }

  size_t FdInStream::readData(uint8_t* buf, size_t len) {
    if (timedOut) throw plat::TimedOut();
    for (;;) {
      int64_t at = 0;
      ssize_t n = kernelTimes ? receive(buf, len, &at) : read(fd, buf, len);
      if (n > 0) {
        size_t got = static_cast<size_t>(n);
        if (observer) observer->socketRead(got, kernelTimes ? at : plat::monotonicTime(), got < len);
        return got;
      }
      if (n == 0) {
        if (peerReset) throw plat::SystemException("read", ECONNRESET);
        throw EndOfStream();
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) throw plat::SystemException("read", errno);
      if (observer) observer->socketRead(0, plat::monotonicTime(), true);
      if (nonBlocking) return 0;
      waitForFd(fd, false, timeoutMs);
    }
  }

  void waitForFd(int fd, bool write, int timeoutMs) {
    if (!plat::waitFdReady(fd, write, timeoutMs)) throw plat::TimedOut();
  }

}
