#ifndef LIB1_PLAT_FDREADY_H
#define LIB1_PLAT_FDREADY_H

namespace plat {

  // Waits with select until fd is readable (or writable) or timeoutMs
  // (< 0: no limit) has passed; a signal waits again for the time left.
  // False when the time ran out.
  bool waitFdReady(int fd, bool write, int timeoutMs);

}

#endif
