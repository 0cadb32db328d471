#include "lib1/rdr/FdOutStream.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/FdInStream.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("FdOutStream");

  // A pipe's reader may go while its writer goes on: only a socket's peer
  // is gone in both directions.
  bool isSocket(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  }

}

namespace rdr {

  FdOutStream::FdOutStream(int fd_, int timeout, int maxBufSize, bool closeOnDestroy_)
    : BufferedOutStream(16384, maxBufSize), fd(fd_), closeOnDestroy(closeOnDestroy_),
      timeoutMs(timeout), callback(nullptr) {}

  FdOutStream::~FdOutStream() {
    callback = nullptr;
    try {
      writeBuffered(false);
    } catch (plat::Exception&) {
    }
    if (closeOnDestroy && fd >= 0) close(fd);
  }

  bool FdOutStream::shutdown() {
    // A peer that is gone has nothing left to be told.
    if (!gone && bufferedBytes() == 0 && ::shutdown(fd, SHUT_WR) != 0)
      throw plat::SystemException("shutdown(SHUT_WR)", errno);
    if (callback) callback->shutdownDone(this);
    return true;
  }

  size_t FdOutStream::writeData(const uint8_t* data, size_t len, bool wait) {
    size_t result;
    for (;;) {
      if (gone) {
        result = len;
        break;
      }
      ssize_t n = write(fd, data, len);
      if (n >= 0) {
        result = static_cast<size_t>(n);
        break;
      }
      if (errno == EINTR) continue;
      int err = errno;
      if (dropWhenPeerGone && (err == EPIPE || err == ECONNRESET) && isSocket(fd)) {
        vlog.debug("peer gone on fd %d (%s): output dropped", fd, strerror(err));
        gone = true;
        // A broken pipe means the peer's end of stream came first; a reset
        // means none did.
        if (err == ECONNRESET && callback) callback->peerReset(this);
        continue;
      }
      if (err != EAGAIN && err != EWOULDBLOCK) throw plat::SystemException("write", err);
      if (!wait) {
        result = 0;
        break;
      }
      waitForFd(fd, true, timeoutMs);
    }
    if (callback) callback->written(this, result == 0);
    return result;
  }

}
