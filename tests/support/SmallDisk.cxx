/*
 * Mounts a memory-backed file system on a scratch folder and fills it to a chosen number of free
 * bytes. Both constructors go through mount, which first gives the process its own mounts, then
 * sets mounted_ or why_. A failed mount does not throw, so callers have to ask mounted().
 */
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace zortest {

namespace {

// Once per process: the mounts of later tests stay private to it.
void privateMounts()
{
  // A new namespace can still pass mounts on to the old one until its tree is made private, hence
  // the second call.
  static const bool done = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  (void)done;
}

} // namespace

SmallDisk::SmallDisk(uint64_t bytes)
{
  mount("tmpfs", "size=" + std::to_string(bytes) + ",mode=0700");
}

SmallDisk::SmallDisk(NoSizes)
{
  mount("ramfs", "mode=0700");
}

void SmallDisk::mount(const char* type, const std::string& options)
{
  privateMounts();
  if (::mount("zorSmallDisk", dir_.path().c_str(), type, MS_NOSUID | MS_NODEV, options.c_str()) == 0)
    mounted_ = true;
  else
    why_ = "cannot mount a " + std::string(type) + " (" + strerror(errno) + "); root is needed";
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

bool SmallDisk::fill(const std::string& name, uint64_t leave) const
{
  int fd = open(at(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  static const char block[65536] = {};
  // Each ENOSPC halves the block: 65536, 32768, down to 1, then 0, which ends the loop. Another
  // error leaves size above 0, so the fill counts as failed.
  size_t size = sizeof(block);
  // Smaller writes at the end take the last part-filled page too.
  while (size > 0) {
    if (write(fd, block, size) < 0) {
      if (errno != ENOSPC)
        break;
      size /= 2;
    }
  }
  bool full = size == 0 && available() == 0;
  struct stat st;
  if (full && leave > 0 && fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > leave)
    full = ftruncate(fd, st.st_size - static_cast<off_t>(leave)) == 0;
  close(fd);
  return full && available() == leave;
}

} // namespace zortest
