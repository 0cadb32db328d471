#ifndef LIB1_PLAT_RANDOM_H
#define LIB1_PLAT_RANDOM_H

#include <cstddef>

namespace plat {

  // Fills buf from the kernel's entropy source (getrandom, else
  // /dev/urandom). Throws SystemException when no entropy can be had.
  void systemRandom(void* buf, size_t len);

  // The process-wide random source, which a higher library replaces at
  // start-up with its own generator; null restores systemRandom.
  typedef void (*RandomSource)(void* buf, size_t len);
  void setRandomSource(RandomSource fill);

  // Random bytes from the installed source, else from systemRandom.
  void randomBytes(void* buf, size_t len);

}

#endif
