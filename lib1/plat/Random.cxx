/*
 * Fills buffers with random bytes from the installed source, or from the kernel if none is set.
 * The kernel path asks getrandom first and leaves whatever is still unfilled to /dev/urandom. A
 * short result is continued, not reported, so systemRandom either fills the whole buffer or
 * throws.
 */
#include "lib1/plat/Random.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

  std::atomic<plat::RandomSource> source{nullptr};

  // getrandom through libc, or the raw system call where libc lacks it.
  ssize_t callGetrandom(void* buf, size_t len) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 25))
    return getrandom(buf, len, 0);
#elif defined(SYS_getrandom)
    return syscall(SYS_getrandom, buf, len, 0);
#else
    errno = ENOSYS;
    return -1;
#endif
  }

  void readUrandom(unsigned char* p, size_t len) {
    int fd = plat::openNoInherit("/dev/urandom", O_RDONLY, 0);
    if (fd < 0) throw plat::SystemException("open(/dev/urandom)", errno);
    while (len > 0) {
      ssize_t n = read(fd, p, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A read of 0 bytes sets no errno, so EIO stands for it. The code is saved before close,
        // which may change errno.
        int err = n < 0 ? errno : EIO;
        close(fd);
        throw plat::SystemException("read(/dev/urandom)", err);
      }
      p += n;
      len -= n;
    }
    close(fd);
  }

}

namespace plat {

  void systemRandom(void* buf, size_t len) {
    unsigned char* p = static_cast<unsigned char*>(buf);
    while (len > 0) {
      ssize_t n = callGetrandom(p, len);
      if (n > 0) {
        p += n;
        len -= n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // No getrandom in this kernel (or it refuses): the device still works.
      readUrandom(p, len);
      return;
    }
  }

  void setRandomSource(RandomSource fill) { source = fill; }

  void randomBytes(void* buf, size_t len) {
    // Loading the pointer once makes the test and the call use the same value, even if
    // setRandomSource runs in between.
    RandomSource fill = source;
    if (fill) fill(buf, len);
    else systemRandom(buf, len);
  }

}
