#include "tests/fuzz/FileGuard.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

  std::string guarded; // empty: not armed
  // The fuzzer's own folders (corpus folders and the artifact prefix's
  // folder from the command line), where it saves inputs and findings.
  std::vector<std::string> fuzzerFolders;

  // The folder a dirfd-relative path starts from.
  std::string baseOf(int dirfd) {
    char buf[PATH_MAX];
    if (dirfd == AT_FDCWD) return getcwd(buf, sizeof buf) ? buf : "";
    std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }

  // Where the call would act: its folder resolved, and a last component
  // that is a link followed.
  std::string resolve(int dirfd, const char* path, bool followLast) {
    std::string full = path[0] == '/' ? path : baseOf(dirfd) + "/" + path;
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    size_t slash = full.rfind('/');
    std::string parent = slash == 0 ? "/" : full.substr(0, slash);
    std::string name = full.substr(slash + 1);
    char buf[PATH_MAX];
    if (name == "." || name == "..") return realpath(full.c_str(), buf) ? buf : full;
    std::string where = (realpath(parent.c_str(), buf) ? std::string(buf) : parent) + "/" + name;
    struct stat st;
    if (followLast && lstat(where.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      ssize_t n = readlink(where.c_str(), buf, sizeof buf - 1);
      if (n > 0) {
        std::string target(buf, static_cast<size_t>(n));
        return resolve(AT_FDCWD, (target[0] == '/' ? target : parent + "/" + target).c_str(), true);
      }
    }
    return where;
  }

  bool within(const std::string& where, const std::string& folder) {
    return where == folder || where.compare(0, folder.size() + 1, folder + "/") == 0;
  }

  void check(int dirfd, const char* path, bool followLast = true) {
    if (guarded.empty() || !path) return;
    std::string where = resolve(dirfd, path, followLast);
    if (within(where, guarded)) return;
    for (const std::string& folder : fuzzerFolders)
      if (within(where, folder)) return;
    std::string folder = guarded;
    guarded.clear(); // the fuzzer may save the input now
    fprintf(stderr, "==FileGuard== a file was changed outside %s: %s\n", folder.c_str(),
            where.c_str());
    abort();
  }

  template <class F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  }

  bool creates(int flags) { return flags & (O_CREAT | O_WRONLY | O_RDWR | O_TRUNC); }
  bool writes(const char* mode) { return strpbrk(mode, "wa+") != nullptr; }

  int removeEntry(const char* path, const struct stat*, int, struct FTW* ftw) {
    return ftw->level == 0 ? 0 : remove(path);
  }

  std::string realFolder(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? buf : path;
  }

  void findFuzzerFolders() {
    FILE* f = fopen("/proc/self/cmdline", "rb");
    if (!f) return;
    std::string arg;
    bool first = true, artifactsNamed = false;
    for (int c; (c = fgetc(f)) != EOF;) {
      if (c != 0) {
        arg += static_cast<char>(c);
        continue;
      }
      const std::string prefix = "-artifact_prefix=";
      if (first) {
        first = false;
      } else if (arg.compare(0, prefix.size(), prefix) == 0) {
        artifactsNamed = true;
        std::string artifacts = arg.substr(prefix.size());
        size_t slash = artifacts.rfind('/');
        fuzzerFolders.push_back(realFolder(slash == std::string::npos ? "." : artifacts.substr(0, slash + 1)));
      } else if (!arg.empty() && arg[0] != '-') {
        fuzzerFolders.push_back(realFolder(arg));
      }
      arg.clear();
    }
    fclose(f);
    if (!artifactsNamed) fuzzerFolders.push_back(realFolder("."));
  }

  int removeAny(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

  void removeFolder() {
    std::string folder = guarded;
    guarded.clear();
    nftw(folder.c_str(), removeAny, 16, FTW_DEPTH | FTW_PHYS);
  }

}

#define ZOR_OPEN(name, at)                                                              \
  extern "C" int name(at const char* path, int flags, ...) {                           \
    mode_t mode = 0;                                                                    \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                \
      va_list ap;                                                                       \
      va_start(ap, flags);                                                              \
      mode = static_cast<mode_t>(va_arg(ap, int));                                      \
      va_end(ap);                                                                       \
    }
#define AT_ARG int dirfd,

ZOR_OPEN(open, )
  if (creates(flags)) check(AT_FDCWD, path);
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
ZOR_OPEN(open64, )
  if (creates(flags)) check(AT_FDCWD, path);
  return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}
ZOR_OPEN(openat, AT_ARG)
  if (creates(flags)) check(dirfd, path);
  return real<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}
ZOR_OPEN(openat64, AT_ARG)
  if (creates(flags)) check(dirfd, path);
  return real<int (*)(int, const char*, int, ...)>("openat64")(dirfd, path, flags, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  if (writes(mode)) check(AT_FDCWD, path);
  return real<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}
extern "C" FILE* fopen64(const char* path, const char* mode) {
  if (writes(mode)) check(AT_FDCWD, path);
  return real<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}
extern "C" int creat(const char* path, mode_t mode) {
  check(AT_FDCWD, path);
  return real<int (*)(const char*, mode_t)>("creat")(path, mode);
}
extern "C" int mkdir(const char* path, mode_t mode) {
  check(AT_FDCWD, path, false);
  return real<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}
extern "C" int mkdirat(int dirfd, const char* path, mode_t mode) {
  check(dirfd, path, false);
  return real<int (*)(int, const char*, mode_t)>("mkdirat")(dirfd, path, mode);
}
extern "C" int rename(const char* from, const char* to) {
  check(AT_FDCWD, from, false);
  check(AT_FDCWD, to, false);
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}
extern "C" int renameat(int fromFd, const char* from, int toFd, const char* to) {
  check(fromFd, from, false);
  check(toFd, to, false);
  return real<int (*)(int, const char*, int, const char*)>("renameat")(fromFd, from, toFd, to);
}
extern "C" int link(const char* from, const char* to) {
  check(AT_FDCWD, to, false);
  return real<int (*)(const char*, const char*)>("link")(from, to);
}
extern "C" int symlink(const char* target, const char* path) {
  check(AT_FDCWD, path, false);
  return real<int (*)(const char*, const char*)>("symlink")(target, path);
}
extern "C" int unlink(const char* path) {
  check(AT_FDCWD, path, false);
  return real<int (*)(const char*)>("unlink")(path);
}
extern "C" int unlinkat(int dirfd, const char* path, int flags) {
  check(dirfd, path, false);
  return real<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}
extern "C" int rmdir(const char* path) {
  check(AT_FDCWD, path, false);
  return real<int (*)(const char*)>("rmdir")(path);
}
extern "C" int chmod(const char* path, mode_t mode) {
  check(AT_FDCWD, path);
  return real<int (*)(const char*, mode_t)>("chmod")(path, mode);
}
extern "C" int truncate(const char* path, off_t length) {
  check(AT_FDCWD, path);
  return real<int (*)(const char*, off_t)>("truncate")(path, length);
}

namespace zorfuzz {

  FileGuard::FileGuard() {
    char pattern[] = "/dev/shm/zorfuzz-files-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    char buf[PATH_MAX];
    root = realpath(pattern, buf);
    findFuzzerFolders();
    guarded = root;
    atexit(removeFolder);
  }

  void FileGuard::clear() {
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

}
