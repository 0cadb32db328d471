/*
 * Keeps a share of the disk free when files are written. Both forms of check read the file
 * system's figures and throw when the bytes still to come would eat into the reserve; figures that
 * cannot be read let the write go on. After a write has failed for lack of space, full builds the
 * matching exception and returns it for the caller to throw.
 */
#include "libs/ft/DiskReserve.h"

#include "lib1/loc/Format.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/ft/MessageCatalogue.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

  plat::LogWriter vlog("DiskReserve");
  ft::MessageCatalogue catalogue;

  // What the file system says of itself; unknown when it cannot be asked
  // or reports no size.
  struct Figures {
    bool known = false;
    uint64_t available = 0;
    uint64_t reserve = 0;
  };

  Figures figuresOf(int result, const struct statvfs& fs) {
    Figures f;
    if (result != 0) {
      vlog.debug("statvfs: %s", strerror(errno));
      return f;
    }
    if (fs.f_blocks == 0) return f;
    // Block counts are in units of f_frsize; f_bsize stands in where that is 0.
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    f.known = true;
    // f_bavail counts the blocks open to ordinary users, not those kept for root. Widening before
    // the multiplication avoids overflow where the counts are 32 bits.
    f.available = static_cast<uint64_t>(fs.f_bavail) * unit;
    f.reserve = ft::DiskReserve::reserveOf(static_cast<uint64_t>(fs.f_blocks) * unit);
    return f;
  }

  Figures figuresOf(int fd) {
    struct statvfs fs;
    int result = fstatvfs(fd, &fs);
    return figuresOf(result, fs);
  }

  std::string sizeText(uint64_t bytes) {
    plat::DString text = loc::byteSizeText(bytes);
    return text.data() ? text.data() : "";
  }

  // The bytes a size is shown as: truncated to its unit, or rounded up.
  uint64_t shown(uint64_t bytes, bool up) {
    // Picks the largest unit that fits. 1,572,865 bytes use a shift of 20 and become 1 MiB
    // truncated or 2 MiB rounded up.
    int shift = bytes >> 40 ? 40 : bytes >> 30 ? 30 : bytes >> 20 ? 20 : bytes >> 10 ? 10 : 0;
    uint64_t whole = bytes >> shift << shift;
    return up && whole != bytes ? ((bytes >> shift) + 1) << shift : whole;
  }

  // Sizes are shown truncated; a need that would then read as if it fitted
  // is rounded up.
  uint64_t shownNeed(uint64_t need, const Figures* f) {
    if (!f) return shown(need, false);
    uint64_t reserve = shown(f->reserve, false), available = shown(f->available, false);
    // With 10 MiB available, a reserve of 5 MiB and a need of 5 MiB and one byte, the truncated
    // need would seem to fit, so it is shown as 6 MiB.
    bool fitsAsShown = reserve <= available && shown(need, false) <= available - reserve;
    return shown(need, fitsAsShown);
  }

  // text: the catalogue's text, figures null where it shows none.
  ft::DiskReserve::Exceeded refusal(const char* text, const char* what, uint64_t more,
                                    const Figures* figures) {
    std::string need = sizeText(shownNeed(more, figures));
    std::string available = figures ? sizeText(figures->available) : "";
    std::string reserve = figures ? sizeText(figures->reserve) : "";
    plat::String filled =
      plat::formatStrings(text, {what, need.c_str(), available.c_str(), reserve.c_str()});
    return ft::DiskReserve::Exceeded(filled.get());
  }

  void checkFree(const Figures& f, const char* what, uint64_t more) {
    // Comparing before subtracting keeps the unsigned difference from wrapping, and adding more to
    // the reserve could overflow.
    if (!f.known || (f.available >= f.reserve && f.available - f.reserve >= more)) return;
    throw refusal(PLAT_RAW_TEXT("ft_diskreserve_exceeded"), what, more, &f);
  }

}

namespace ft {

  uint64_t DiskReserve::reserveOf(uint64_t size) {
    // Splitting off the remainder avoids overflow in size times percent. At 5 percent, 1050 bytes
    // give 10 * 5 + 50 * 5 / 100 = 52.
    uint64_t share = size / 100 * reservePercent + size % 100 * reservePercent / 100;
    return share < maxReserve ? share : maxReserve;
  }

  void DiskReserve::check(int fd, const char* what, uint64_t more) {
    checkFree(figuresOf(fd), what, more);
  }

  void DiskReserve::check(const char* path, const char* what, uint64_t more) {
    struct statvfs fs;
    int result = statvfs(path, &fs);
    checkFree(figuresOf(result, fs), what, more);
  }

  bool DiskReserve::isFull(int error) { return error == ENOSPC || error == EDQUOT; }

  DiskReserve::Exceeded DiskReserve::full(int fd, const char* what, uint64_t more, int error) {
    // The file system's free space says nothing about a user's quota, so this text goes without
    // figures.
    if (error == EDQUOT) return refusal(PLAT_RAW_TEXT("ft_diskreserve_quota"), what, more, nullptr);
    Figures f = figuresOf(fd);
    if (!f.known) return refusal(PLAT_RAW_TEXT("ft_diskreserve_full"), what, more, nullptr);
    return refusal(PLAT_RAW_TEXT("ft_diskreserve_exceeded"), what, more, &f);
  }

}
