#include "tests/support/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace zortest {

namespace {

// Once per process: the mounts of later tests stay private to it.
void privateMounts()
{
  static const bool done = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  (void)done;
}

} // namespace

SmallDisk::SmallDisk(uint64_t bytes)
{
  privateMounts();
  std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (mount("zorSmallDisk", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
    mounted_ = true;
  else
    why_ = "cannot mount a small tmpfs (" + std::string(strerror(errno)) + "); root is needed";
}

SmallDisk::~SmallDisk()
{
  if (mounted_)
    umount2(dir_.path().c_str(), MNT_DETACH);
}

uint64_t SmallDisk::available() const
{
  struct statvfs fs;
  if (statvfs(dir_.path().c_str(), &fs) != 0)
    return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

} // namespace zortest
