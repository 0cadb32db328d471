#include "lib1/os/RuntimeDir.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("RuntimeDir");

  plat::String baseOverride;

  plat::DString ownDirPath() {
    return plat::DString(plat::DString::Fmt(), "%s/.%s-%lu", os::runtimeBaseDir(),
                         os::AppInfo::pathComponent(), static_cast<unsigned long>(geteuid()));
  }

  // Opens dir without following a link and checks that it is the effective
  // user's private directory; -1 with errno (EPERM for a bad owner or mode).
  int openPrivateDir(const char* dir, struct stat& st) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0) {
      int err = errno;
      close(fd);
      errno = err;
      return -1;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077)) {
      close(fd);
      errno = EPERM;
      return -1;
    }
    return fd;
  }

  // Whether a server answers on the socket path; errors other than the
  // ones meaning nobody listens count as alive, so the file stays. A
  // socket of another type (EPROTOTYPE) is one that is bound, and so alive.
  bool probeAlive(const char* path) {
    struct sockaddr_un addr;
    if (strlen(path) >= sizeof(addr.sun_path)) return true;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    int r;
    do {
      r = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr));
    } while (r != 0 && errno == EINTR);
    int err = errno;
    close(fd);
    if (r == 0) return true;
    return !(err == ECONNREFUSED || err == ENOENT);
  }

  // "<app>.<name>[...]" with either part unchecked when null.
  bool nameMatches(const char* entry, const char* name, const char* app) {
    const char* dot = strchr(entry, '.');
    if (!dot) return !name && !app;
    if (app && (strlen(app) != static_cast<size_t>(dot - entry) || strncmp(entry, app, dot - entry) != 0))
      return false;
    if (!name) return true;
    const char* second = dot + 1;
    const char* end = strchr(second, '.');
    size_t length = end ? static_cast<size_t>(end - second) : strlen(second);
    return strlen(name) == length && strncmp(second, name, length) == 0;
  }

  // Whether the entry's name carries the id of a running process, which
  // may be between binding its socket and listening on it.
  bool ownerRunning(const char* entry) {
    const char* dot = strchr(entry, '.');
    if (dot) dot = strchr(dot + 1, '.');
    if (!dot || !isdigit(static_cast<unsigned char>(dot[1]))) return false;
    char* end = nullptr;
    errno = 0;
    long long pid = strtoll(dot + 1, &end, 10);
    if ((*end && *end != '.') || errno == ERANGE || pid <= 0 || pid > INT_MAX) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  }

}

namespace os {

  const char* runtimeBaseDir() { return baseOverride.isNull() ? "/tmp" : baseOverride.get(); }

  void setRuntimeBaseDir(const char* dir) { baseOverride = plat::String(dir); }

  void runtimeSocketPath(plat::DString& out, const char* name, const char* uid,
                         const char* app, long long pid, int n) {
    out.clear();
    // Written back as decimal so that a given text can never leave the
    // runtime directory.
    out.appendFormat("%s/.%s-%lu/", runtimeBaseDir(), AppInfo::pathComponent(),
                     static_cast<unsigned long>(parseUid(uid)));
    out.appendFormat("%s.", app ? app : AppInfo::app());
    out.append(name);
    if (pid == -1) pid = getpid();
    if (pid == 0 && n <= 0) return;
    out.appendFormat(".%lld", pid);
    if (n < 0) return;
    out.appendFormat(".%d", n);
  }

  uid_t parseUid(const char* text) {
    if (!text) return geteuid();
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 0);
    if (end == text || *end || errno == ERANGE || value < 0 || value > static_cast<long long>(UINT_MAX) - 1)
      throw plat::BadInt();
    return static_cast<uid_t>(value);
  }

  plat::String makeRuntimeDir() {
    plat::DString dir = ownDirPath();
    if (mkdir(dir.str(), 0700) != 0 && errno != EEXIST)
      throw plat::SystemExceptionFmt("mkdir(%s)", errno, dir.str());
    struct stat st;
    int fd = openPrivateDir(dir.str(), st);
    if (fd < 0) {
      if (errno == EPERM || errno == ELOOP || errno == ENOTDIR)
        throw plat::ExceptionFmt("Runtime directory %s is not a private directory of this user", dir.str());
      throw plat::SystemExceptionFmt("open(%s)", errno, dir.str());
    }
    // A umask that took the owner's own bits away; fixed through the
    // descriptor, never through the path.
    int err = 0;
    if ((st.st_mode & 0700) != 0700 && fchmod(fd, 0700) != 0) err = errno;
    close(fd);
    if (err) throw plat::SystemExceptionFmt("fchmod(%s)", err, dir.str());
    // What ended without removing its sockets is cleared by the next start.
    sweepRuntimeDir(nullptr, AppInfo::app());
    return dir.release();
  }

  void sweepRuntimeDir(const char* name, const char* app) {
    plat::DString dir = ownDirPath();
    struct stat st;
    int fd = openPrivateDir(dir.str(), st);
    if (fd < 0) return;
    DIR* listing = fdopendir(fd);
    if (!listing) {
      close(fd);
      return;
    }
    while (struct dirent* entry = readdir(listing)) {
      if (!nameMatches(entry->d_name, name, app)) continue;
      struct stat entrySt;
      // Only this user's own sockets: not a link, a folder or another file,
      // nor a socket someone else left here.
      if (fstatat(fd, entry->d_name, &entrySt, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(entrySt.st_mode) ||
          entrySt.st_uid != geteuid())
        continue;
      plat::DString path(plat::DString::Fmt(), "%s/%s", dir.str(), entry->d_name);
      if (ownerRunning(entry->d_name) || probeAlive(path.str())) continue;
      if (unlinkat(fd, entry->d_name, 0) == 0) vlog.debug("removed stale socket %s", path.str());
    }
    closedir(listing);
  }

}
