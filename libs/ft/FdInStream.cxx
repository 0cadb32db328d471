/*
 * Feeds a buffered stream from a descriptor it owns and closes.
 */
#include "libs/ft/FdInStream.h"

#include <cerrno>
#include <unistd.h>

namespace ft {

  FdInStream::FdInStream(int descriptor) : fd(descriptor) {}

  FdInStream::~FdInStream() { ::close(fd); }

  size_t FdInStream::readData(uint8_t* buf, size_t len) {
    ssize_t n;
    // A signal can interrupt read before any byte arrives, so that case is retried.
    do {
      n = ::read(fd, buf, len);
    } while (n < 0 && errno == EINTR);
    if (n == 0) throw rdr::EndOfStream();
    if (n < 0) throw plat::SystemException("read", errno);
    return static_cast<size_t>(n);
  }

}
