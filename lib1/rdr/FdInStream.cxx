#include "lib1/rdr/FdInStream.h"

#include "lib1/plat/FdReady.h"
#include "lib1/plat/Time.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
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

  bool FdInStream::nothingWaiting() const {
    int waiting = 0;
    return ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
  }

  namespace {
    bool stamped(const timespec& t) { return t.tv_sec != 0 || t.tv_nsec != 0; }
    bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

    // The kernel's stamp is wall-clock time: its age moves it onto the
    // monotonic clock. The clocks are read as close together as a few
    // tries allow, so that a thread put aside between the two reads does
    // not move the stamp by as long.
    int64_t monotonicFromStamp(const timespec& t) {
      int64_t stamp = plat::timeFromTimespec(t.tv_sec, t.tv_nsec);
      int64_t at = 0, spread = INT64_MAX;
      for (int i = 0; i < 3 && spread > 10; i++) {
        int64_t before = plat::monotonicTime();
        int64_t age = plat::now() - stamp;
        int64_t after = plat::monotonicTime();
        if (after - before < spread) {
          spread = after - before;
          at = after - std::max<int64_t>(age, 0);
        }
      }
      return at;
    }
  }

  ssize_t FdInStream::receive(uint8_t* buf, size_t len, timespec* stamp, int flags) {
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
    ssize_t n = recvmsg(fd, &msg, flags);
    *stamp = timespec();
    if (n <= 0) return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) memcpy(stamp, CMSG_DATA(c), sizeof(*stamp));
    return n;
  }

  void FdInStream::peekArrivals(uint8_t* buf, size_t len) {
    ReadObserver::Arrivals wanted = observer && kernelTimes ? observer->wantArrivals() : ReadObserver::NoArrivals;
    if (wanted == ReadObserver::NoArrivals) return;
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return;
    size_t limit = std::min(static_cast<size_t>(waiting), len);
    // A peek of n bytes carries the receive time of the segment that holds
    // the n-th, and the times never fall along the queue: each segment's
    // end is found by halving. The peeks copy nothing where the kernel
    // allows (buf, of len bytes, takes them where it does not). The stamps
    // are compared as the kernel gave them.
    auto arrivalOf = [&](size_t n) {
      timespec stamp;
      if (receive(buf, n, &stamp, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT) != static_cast<ssize_t>(n))
        stamp = timespec();
      return stamp;
    };
    timespec last = arrivalOf(limit);
    if (!stamped(last)) return;
    // A read that stops short of what waits may end inside a segment whose
    // bytes beyond it came with it: that one is not told.
    bool seesLastEnd = limit == static_cast<size_t>(waiting);
    for (size_t start = 0; start < limit;) {
      timespec first = arrivalOf(start + 1);
      if (!stamped(first)) return;
      size_t end = limit;
      if (!(first == last)) {
        size_t lo = start + 1, hi = limit;
        while (hi - lo > 1) {
          size_t middle = lo + (hi - lo) / 2;
          timespec at = arrivalOf(middle);
          if (!stamped(at)) return;
          (at == first ? lo : hi) = middle;
        }
        end = lo;
      }
      if (end == limit && !seesLastEnd) return;
      observer->arrival(monotonicFromStamp(first), end);
      if (wanted == ReadObserver::FirstArrival) return;
      start = end;
    }
  }

  size_t FdInStream::readData(uint8_t* buf, size_t len) {
    if (timedOut) throw plat::TimedOut();
    for (;;) {
      peekArrivals(buf, len);
      timespec stamp = timespec();
      ssize_t n = kernelTimes ? receive(buf, len, &stamp) : read(fd, buf, len);
      if (n > 0) {
        size_t got = static_cast<size_t>(n);
        // Bytes the kernel did not stamp are timed by the read.
        if (observer)
          observer->socketRead(got, stamped(stamp) ? monotonicFromStamp(stamp) : plat::monotonicTime(), got < len);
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
