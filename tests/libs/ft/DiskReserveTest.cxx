/*
 * Checks how much disk space downloads must leave free, and what the user is told when a file does
 * not fit. The reserve is worked out from the disk's size, check() compares a file's need with
 * what is free above it, and full() words the failure of a write that the system refused. The
 * tests mount small disks of known size, and skip where mounting is not possible.
 */
#include "libs/ft/DiskReserve.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

TEST(DiskReserve, FivePercentOfTheDiskAtMostOneGibibyte) {
  const uint64_t gib = uint64_t(1) << 30;
  struct Case {
    uint64_t size, reserve;
  } cases[] = {
    {0, 0}, {99, 4}, {100, 5}, {4 << 20, 209715}, {20 * gib, gib}, {20 * gib - 20, gib - 1},
    {UINT64_MAX, gib},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reserve, ft::DiskReserve::reserveOf(c.size)) << c.size;
}

TEST(DiskReserve, TheLastBytesAboveTheReserveAreTheLastTaken) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  int fd = open(disk.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The largest need that still fits: what is free now, less the reserve of a 4 MiB disk. One byte
  // more must throw, through the descriptor and through the path alike.
  uint64_t spare = disk.available() - 209715;
  EXPECT_NO_THROW(ft::DiskReserve::check(fd, "f", spare));
  EXPECT_NO_THROW(ft::DiskReserve::check(disk.path().c_str(), "f", spare));
  // 3.8 MiB would show as 3 MiB, which reads as if it fitted.
  try {
    ft::DiskReserve::check(fd, "/x/f", spare + 1);
    FAIL();
  } catch (ft::DiskReserve::Exceeded& e) {
    // The need is rounded up, but the reserve down: 209715 bytes are 204.8 KiB and show as 204.
    EXPECT_STREQ("Not enough free disk space: /x/f needs 4 MiB; 4 MiB is free and 204 KiB must stay free.",
                 e.str());
  }
  EXPECT_THROW(ft::DiskReserve::check(disk.path().c_str(), "f", spare + 1), ft::DiskReserve::Exceeded);
  {
    loc::LocaleSetter french("fr");
    try {
      ft::DiskReserve::check(fd, "/x/f", 6 << 20);
      FAIL();
    } catch (ft::DiskReserve::Exceeded& e) {
      EXPECT_STREQ("Espace disque insuffisant : /x/f nécessite 6 Mio ; 4 Mio sont libres et 204 Kio doivent "
                   "rester libres.",
                   e.str());
    }
  }
  close(fd);
}

// ramfs, and FUSE file systems without statfs, report 0 blocks and 0 free:
// how full they are is unknown, so they take the bytes; a write that fails
// for want of room there says so without figures.
TEST(DiskReserve, AWriteRefusedForWantOfRoomSaysWhatIsKnown) {
  zortest::SmallDisk sized(4 << 20), sizeless{zortest::SmallDisk::NoSizes{}};
  if (!sized.mounted()) GTEST_SKIP() << sized.why();
  if (!sizeless.mounted()) GTEST_SKIP() << sizeless.why();
  int withSizes = open(sized.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int without = open(sizeless.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(withSizes, 0);
  ASSERT_GE(without, 0);
  EXPECT_NO_THROW(ft::DiskReserve::check(without, "f", UINT64_MAX));
  EXPECT_NO_THROW(ft::DiskReserve::check(sizeless.path().c_str(), "f", UINT64_MAX));
  // The text depends on the error and on what the disk reports. ENOSPC gives figures if there are
  // sizes to quote. EDQUOT leaves the free space out even where it is known, since a user's quota
  // can run out on a disk with room.
  struct Case {
    int fd, error;
    const char* text;
  } cases[] = {
    {withSizes, ENOSPC, "Not enough free disk space: /x/f needs 6 MiB; 4 MiB is free and 204 KiB must stay free."},
    {without, ENOSPC, "Not enough free disk space: /x/f needs 6 MiB, and the disk is full."},
    {withSizes, EDQUOT, "Not enough disk space: /x/f needs 6 MiB, and your disk quota is used up."},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ft::DiskReserve::isFull(c.error));
    EXPECT_STREQ(c.text, ft::DiskReserve::full(c.fd, "/x/f", 6 << 20, c.error).str());
  }
  // EFBIG means that the file is larger than allowed, so freeing space would not help and the disk
  // is not called full.
  EXPECT_FALSE(ft::DiskReserve::isFull(EFBIG));
  close(withSizes);
  close(without);
}
