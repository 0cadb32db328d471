#ifndef LIBS_FT_DISKRESERVE_H
#define LIBS_FT_DISKRESERVE_H

#include "lib1/plat/Exception.h"

#include <cstdint>

namespace ft {

  // What a server sends is written to the user's disk in amounts the server
  // chooses, so every such write leaves a reserve free: the smaller of
  // 1 GiB and 5 % of the file system, counted in the blocks an ordinary
  // user may still take.
  class DiskReserve {
  public:
    // A write refused for the reserve's sake.
    class Exceeded : public plat::Exception {
    public:
      explicit Exceeded(const char* text) : Exception(text, "DiskReserve") {}
    };

    static constexpr uint64_t maxReserve = uint64_t(1) << 30;
    static constexpr unsigned reservePercent = 5;

    // The reserve of a file system of that many bytes.
    static uint64_t reserveOf(uint64_t size);
    // Throws Exceeded, naming what in its text, when more bytes written to
    // the file system of the open file or folder (or of the path) would
    // leave less than its reserve. A file system that cannot say how full
    // it is takes the bytes.
    static void check(int fd, const char* what, uint64_t more);
    static void check(const char* path, const char* what, uint64_t more);
  };

}

#endif
