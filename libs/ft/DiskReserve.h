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
    // A write refused for the reserve's sake, or for want of room.
    class Exceeded : public plat::Exception {
    public:
      explicit Exceeded(const char* text) : Exception(text, "DiskReserve") {}
    };

    static constexpr uint64_t maxReserve = uint64_t(1) << 30;
    static constexpr unsigned reservePercent = 5;

    // The reserve of a file system of that many bytes.
    static uint64_t reserveOf(uint64_t size);
    // Throws Exceeded, saying that what needs that many more bytes, when
    // they would leave less than its reserve on the file system of the open
    // file or folder (or of the path). A file system that reports no size
    // (ramfs, some FUSE file systems) cannot say how full it is: it takes
    // the bytes.
    static void check(int fd, const char* what, uint64_t more);
    static void check(const char* path, const char* what, uint64_t more);
    // Whether a write's error number means the disk or the user's quota
    // has no room left.
    static bool isFull(int error);
    // The refusal of a write that failed with such an error.
    static Exceeded full(int fd, const char* what, uint64_t more, int error);
  };

}

#endif
