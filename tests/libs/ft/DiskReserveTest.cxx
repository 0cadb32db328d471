#include "libs/ft/DiskReserve.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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
  uint64_t spare = disk.available() - 209715;
  EXPECT_NO_THROW(ft::DiskReserve::check(fd, "f", spare));
  EXPECT_NO_THROW(ft::DiskReserve::check(disk.path().c_str(), "f", spare));
  try {
    ft::DiskReserve::check(fd, "/x/f", spare + 1);
    FAIL();
  } catch (ft::DiskReserve::Exceeded& e) {
    EXPECT_STREQ("Not enough free disk space: at least 204 KiB must stay free on the disk of /x/f", e.str());
  }
  EXPECT_THROW(ft::DiskReserve::check(disk.path().c_str(), "f", spare + 1), ft::DiskReserve::Exceeded);
  {
    loc::LocaleSetter french("fr");
    try {
      ft::DiskReserve::check(fd, "/x/f", spare + 1);
      FAIL();
    } catch (ft::DiskReserve::Exceeded& e) {
      EXPECT_EQ(0, strncmp("Espace disque insuffisant : au moins ", e.str(), 37)) << e.str();
    }
  }
  close(fd);
}
