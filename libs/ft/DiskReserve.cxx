#include "libs/ft/DiskReserve.h"

#include "lib1/loc/Format.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/ft/MessageCatalogue.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace {

  plat::LogWriter vlog("DiskReserve");
  ft::MessageCatalogue catalogue;

  void checkFree(int result, const struct statvfs& fs, const char* what, uint64_t more) {
    if (result != 0) {
      vlog.debug("statvfs: %s", strerror(errno));
      return;
    }
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    uint64_t size = static_cast<uint64_t>(fs.f_blocks) * unit;
    uint64_t available = static_cast<uint64_t>(fs.f_bavail) * unit;
    uint64_t reserve = ft::DiskReserve::reserveOf(size);
    if (available >= reserve && available - reserve >= more) return;
    plat::DString kept = loc::byteSizeText(reserve);
    // The figure first: a long name may be cut from the message.
    plat::String text = plat::formatStrings(PLAT_RAW_TEXT("ft_diskreserve_exceeded"),
                                            {kept.data() ? kept.data() : "", what});
    throw ft::DiskReserve::Exceeded(text.get());
  }

}

namespace ft {

  uint64_t DiskReserve::reserveOf(uint64_t size) {
    uint64_t share = size / 100 * reservePercent + size % 100 * reservePercent / 100;
    return share < maxReserve ? share : maxReserve;
  }

  void DiskReserve::check(int fd, const char* what, uint64_t more) {
    struct statvfs fs;
    checkFree(fstatvfs(fd, &fs), fs, what, more);
  }

  void DiskReserve::check(const char* path, const char* what, uint64_t more) {
    struct statvfs fs;
    checkFree(statvfs(path, &fs), fs, what, more);
  }

}
