/*
 * Makes a uniquely named directory with mkdtemp and deletes its whole tree when the object goes.
 * The file helpers throw when a write fails but report an unreadable file or folder through their
 * return value, so a test can assert on it.
 */
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zortest {

namespace {

// Returns 0 even when the removal fails, because any other value would stop nftw and leave the
// rest of the tree.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

} // namespace

ScratchDir::ScratchDir(const char* tag) {
  std::string tmpl = std::string("/tmp/") + tag + ".XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  // Tests may leave read-only directories behind: open them up first.
  nftw(path_.c_str(), [](const char* p, const struct stat* st, int type, struct FTW*) {
    // Deleting entries needs write and search permission on their directory: 0555 becomes 0755.
    if (type == FTW_D) chmod(p, (st->st_mode & 07777) | 0700);
    return 0;
  }, 16, FTW_PHYS);
  // FTW_DEPTH visits the contents before their directory, which can be removed only when empty.
  nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void ScratchDir::write(const std::string& name, const std::string& text, unsigned mode) const {
  std::string p = at(name);
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("cannot create " + p);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  // The umask may have cut the mode given to open, and a file that already existed kept its old
  // one; chmod sets it exactly.
  if (!ok || chmod(p.c_str(), mode) != 0) throw std::runtime_error("cannot write " + p);
}

std::string ScratchDir::readToEnd(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    // An error other than EINTR ends the reading like an end of file, with what came before it.
    if (n <= 0) return s;
    s.append(buf, static_cast<size_t>(n));
  }
}

std::string ScratchDir::read(const std::string& file) {
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

int ScratchDir::modeOf(const std::string& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return -1;
  return st.st_mode & 07777;
}

std::vector<std::string> ScratchDir::names() const { return namesIn(path_); }

std::vector<std::string> ScratchDir::namesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int ScratchDir::openDescriptors() const {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) throw std::runtime_error("cannot list /proc/self/fd");
  // The slash keeps out siblings whose names merely begin alike, and the directory itself. Linux
  // appends " (deleted)" to the link of a removed file, which leaves this prefix intact.
  std::string below = path_ + "/";
  while (dirent* e = readdir(d)) {
    char target[4096];
    ssize_t len = readlinkat(dirfd(d), e->d_name, target, sizeof(target) - 1);
    if (len <= 0) continue;
    n += std::string(target, static_cast<size_t>(len)).compare(0, below.size(), below) == 0;
  }
  closedir(d);
  return n;
}

} // namespace zortest
