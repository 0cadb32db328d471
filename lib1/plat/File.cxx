/*
 * Wraps POSIX file calls so that a failure becomes a SystemException carrying the operation, the
 * path where there is one, and errno; the "try" forms and the plain tests return a result instead.
 * Opening by path runs through openNoInherit, whether a descriptor or a stdio stream is wanted.
 * Directory creation builds on mkDir and removal on rmDir, both of which recurse through the tree.
 * findInPath hands what it finds to realPath, so its callers get a path without symbolic links.
 * Where another call comes between a failure and its report, errno is saved first.
 */
#include "lib1/plat/File.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Path.h"
#include "lib1/plat/Time.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

  // Splits a path into its names. Runs of slashes and a slash at the end give no empty names:
  // "//a/b/" yields "a" and "b", and "/" yields nothing.
  std::vector<std::string> components(const char* path) {
    std::vector<std::string> out;
    const char* s = path;
    while (*s) {
      while (*s == '/') s++;
      const char* e = s;
      while (*e && *e != '/') e++;
      if (e > s) out.emplace_back(s, e - s);
      s = e;
    }
    return out;
  }

}

namespace plat {

  int openNoInherit(const char* path, int flags, mode_t mode) {
    // O_CLOEXEC sets the flag in the same step as the open, so a child started by another thread
    // meanwhile cannot inherit the descriptor. The fcntl calls below cover a system that accepts
    // the flag without acting on it.
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    int fdFlags = fcntl(fd, F_GETFD);
    if (fdFlags < 0 || (!(fdFlags & FD_CLOEXEC) && fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) < 0)) {
      // close may change errno, and the caller must see the error that caused the failure.
      int err = errno;
      close(fd);
      errno = err;
      return -1;
    }
    return fd;
  }

  int fileOpenFd(const char* path, int flags, mode_t mode) {
    int fd = openNoInherit(path, flags, mode);
    if (fd < 0) throw SystemExceptionFmt("fileOpenFd(%s)", errno, path);
    return fd;
  }

  // Translates the mode into open flags and a shorter mode for fdopen. Opening the descriptor here
  // rather than with fopen is what gives close-on-exec and the 0664 creation mode.
  FILE* tryFileOpen(const char* path, const char* mode) {
    int flags;
    // Holds at most a letter, '+' and the terminating NUL; a repeated '+' is added once.
    char fdMode[4];
    size_t n = 0;
    switch (mode ? mode[0] : '\0') {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    fdMode[n++] = mode[0];
    bool plus = false;
    for (const char* m = mode + 1; *m; m++) {
      switch (*m) {
      case '+':
        // Replaces just the access mode, so "w+" still creates and truncates while "r+" still
        // needs an existing file.
        flags = (flags & ~O_ACCMODE) | O_RDWR;
        plus = true;
        break;
      case 'x':
        // With O_EXCL the open fails with EEXIST when the file is there, so "wx" never touches
        // existing content.
        flags = (flags | O_EXCL) & ~O_TRUNC;
        break;
      case 'e':
      case 'b':
        break;
      default:
        errno = EINVAL;
        return nullptr;
      }
    }
    if (plus) fdMode[n++] = '+';
    fdMode[n] = '\0';
    int fd = openNoInherit(path, flags, 0664);
    if (fd < 0) return nullptr;
    // fdopen does not truncate, even for "w"; open has already done that. On success the stream
    // owns the descriptor, and on failure it must be closed here.
    FILE* f = fdopen(fd, fdMode);
    if (!f) {
      int err = errno;
      close(fd);
      errno = err;
    }
    return f;
  }

  FILE* fileOpen(const char* path, const char* mode) {
    FILE* f = tryFileOpen(path, mode);
    if (!f) throw SystemExceptionFmt("fileOpen(%s)", errno, path);
    return f;
  }

  bool isDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool pathExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
  }

  // Only ENOENT counts as absent. Other errors, such as a directory that may not be searched,
  // throw, whereas pathExists reports them as false.
  bool fileExists(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) return true;
    if (errno == ENOENT) return false;
    throw SystemExceptionFmt("fileExists(%s)", errno, path);
  }

  bool tryRemove(const char* path) { return remove(path) == 0; }

  bool tryRename(const char* from, const char* to) { return rename(from, to) == 0; }

  // remove deletes an empty directory as well as a file.
  void fileRemove(const char* path) {
    if (remove(path) != 0) throw SystemExceptionFmt("fileRemove(%s)", errno, path);
  }

  void fileRename(const char* from, const char* to) {
    if (rename(from, to) != 0) throw SystemExceptionFmt("fileRename(%s,%s)", errno, from, to);
  }

  void fileSeek(FILE* file, int64_t offset, int whence) {
    if (fseeko(file, offset, whence) != 0) throw SystemException("fileSeek", errno);
  }

  int64_t fileTell(FILE* file) {
    off_t pos = ftello(file);
    if (pos < 0) throw SystemException("fileTell", errno);
    return pos;
  }

  // Measures by seeking to the end and then going back to the old position. If a step throws after
  // the first seek, the position is not restored.
  int64_t fileLength(FILE* file) {
    int64_t pos = fileTell(file);
    fileSeek(file, 0, SEEK_END);
    int64_t end = fileTell(file);
    fileSeek(file, pos, SEEK_SET);
    return end;
  }

  // Acts on the descriptor, beneath the stream's buffer: bytes still buffered are written after
  // the cut and can lengthen the file again.
  void fileTruncate(FILE* file, int64_t length) {
    while (ftruncate(fileno(file), length) != 0) {
      if (errno != EINTR) throw SystemException("fileTruncate()", errno);
    }
  }

  bool fileLock(FILE* file, bool wait) {
    // Zeroed start and length with SEEK_SET cover the file from its first byte to its end, however
    // far it grows. Such locks belong to the process: a second lock from the same process
    // succeeds, and closing any of its descriptors for the file drops the lock.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int fd = fileno(file);
    for (;;) {
      if (fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0) return true;
      if (wait && errno == EINTR) continue;
      // POSIX lets a system report a lock held elsewhere with either of these errors.
      if (errno == EAGAIN || errno == EACCES) return false;
      throw SystemException("fileLock", errno);
    }
  }

  void fileUnlock(FILE* file) {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fileno(file), F_SETLK, &fl) != 0) throw SystemException("fileUnlock", errno);
  }

  int64_t fileGetSize(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) throw SystemExceptionFmt("fileGetSize(%s)", errno, path);
    return st.st_size;
  }

  int64_t fileGetModTime(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) throw SystemExceptionFmt("fileGetModTime(%s)", errno, path);
    // The fraction of a second is dropped, so two changes within one second can give equal times.
    return timeFromUnix(st.st_mtime);
  }

  void chDir(const char* path) {
    if (chdir(path) != 0) throw SystemExceptionFmt("chDir(%s)", errno, path);
  }

  String getCwd() {
    // Tries 1024 bytes, then 2048, 4096 and so on while getcwd reports ERANGE. The String takes
    // over the buffer that succeeded.
    for (size_t size = 1024;; size *= 2) {
      std::unique_ptr<char[]> buf(new char[size]);
      if (getcwd(buf.get(), size)) return String::adopt(buf.release());
      if (errno != ERANGE) throw SystemException("getcwd", errno);
    }
  }

  bool fileCopyPerms(const char* from, const char* to) {
    struct stat st;
    if (stat(from, &st) != 0) {
      if (errno == ENOENT) return false;
      throw SystemExceptionFmt("fileCopyPerms/stat(%s)", errno, from);
    }
    // The mask leaves out the set-uid, set-gid and sticky bits: 04755 is copied as 0755.
    if (chmod(to, st.st_mode & 0777) != 0)
      throw SystemExceptionFmt("fileCopyPerms/chmod(%s)", errno, to);
    return true;
  }

  void fileMakePrivate(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) throw SystemExceptionFmt("fileMakePrivate/stat(%s)", errno, path);
    uid_t me = geteuid();
    // Ownership comes first because chmod is refused to a user who does not own the path. A group
    // of -1 leaves the group as it is.
    if (st.st_uid != me && chown(path, me, static_cast<gid_t>(-1)) != 0)
      throw SystemExceptionFmt("fileMakePrivate/chown(%s)", errno, path);
    // Clears the group and other bits and keeps the rest: 0755 becomes 0700, and 01777 becomes
    // 01700.
    if ((st.st_mode & 077) && chmod(path, st.st_mode & 07700) != 0)
      throw SystemExceptionFmt("fileMakePrivate/chmod(%s)", errno, path);
  }

  bool mkDir(const char* path, bool isPrivate, bool makePrivate) {
    if (mkdir(path, isPrivate ? 0700 : 0777) == 0) return true;
    // isDirectory calls stat, which may overwrite the error from mkdir that is thrown below.
    int err = errno;
    if (isDirectory(path)) {
      if (isPrivate && makePrivate) fileMakePrivate(path);
      return false;
    }
    throw SystemExceptionFmt("mkDir(%s)", err, path);
  }

  // Tries the whole path first and climbs only on ENOENT. For "a/b/c" with just "a" present, it
  // fails on "a/b/c", makes "a/b", then tries "a/b/c" again.
  bool mkDirs(const char* path, bool isPrivate, bool makePrivate) {
    try {
      return mkDir(path, isPrivate, makePrivate);
    } catch (const SystemException& e) {
      if (e.error != ENOENT) throw;
      // A path ending in "." or ".." (a vanished working directory) has no
      // parent to make first, and would recurse for ever.
      if (strcmp(baseName(path), ".") == 0 || strcmp(dirName(path), normalisePath(path)) == 0) throw;
    }
    // Parents that already exist keep their permissions, as makePrivate is not passed on; new ones
    // are still created private when asked.
    mkDirs(dirName(path), isPrivate, false);
    return mkDir(path, isPrivate, makePrivate);
  }

  bool mkDirMatchParent(const char* path, bool isPrivate) {
    if (!mkDir(path, isPrivate, false)) return false;
    struct stat parent;
    if (stat(dirName(path), &parent) != 0) throw SystemException("mkDirMatchParent/stat", errno);
    struct stat self;
    if (stat(path, &self) != 0) throw SystemException("mkDirMatchParent/stat", errno);
    if ((self.st_uid != parent.st_uid || self.st_gid != parent.st_gid) &&
        chown(path, parent.st_uid, parent.st_gid) != 0)
      throw SystemException("mkDirMatchParent/chown", errno);
    // The mask takes write permission from group and others: a parent of 0775 gives 0755, or 0700
    // when private.
    if (chmod(path, parent.st_mode & (isPrivate ? 07700 : 07755)) != 0)
      throw SystemException("mkDirMatchParent/chmod", errno);
    return true;
  }

  namespace {
    void removeContents(const char* path) {
      DIR* dir = opendir(path);
      if (!dir) return;
      // The names are gathered and the directory closed before anything is deleted. Deleting
      // therefore cannot disturb readdir, and a deep tree does not hold one descriptor open per
      // level.
      std::vector<std::string> names;
      while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        names.push_back(entry->d_name);
      }
      closedir(dir);
      for (const std::string& name : names) {
        DString full(DString::Fmt(), "%s/%s", path, name.c_str());
        struct stat st;
        // lstat looks at a link itself, so a link to a directory is removed as a link and the tree
        // it points to is left alone.
        if (lstat(full.str(), &st) != 0) continue;
        try {
          if (S_ISDIR(st.st_mode)) rmDir(full.str(), true);
          else fileRemove(full.str());
        } catch (const SystemException&) {
          // What cannot be removed stays; the final rmdir reports it.
        }
      }
    }
  }

  void rmDir(const char* path, bool recursive) {
    if (recursive) removeContents(path);
    if (rmdir(path) != 0) throw SystemExceptionFmt("rmDir(%s)", errno, path);
  }

  // Walks the path from the root, name by name, and requires each one to exist. At a symbolic link
  // it puts the target in place of the link, folds the text and starts again from the root, until
  // a walk meets no link.
  String realPath(const char* path) {
    std::string current;
    if (isAbsolutePath(path)) {
      current = path;
    } else {
      String cwd = getCwd();
      current = cwd.get();
      if (current.empty() || current.back() != '/') current += '/';
      current += path;
    }
    current = normalisePath(current.c_str()).get();

    for (int restarts = 0;;) {
      std::vector<std::string> names = components(current.c_str());
      std::string walked;
      bool restarted = false;
      for (size_t i = 0; i < names.size(); i++) {
        std::string prefix = walked + "/" + names[i];
        struct stat st;
        if (lstat(prefix.c_str(), &st) != 0) throw SystemExceptionFmt("realpath(%s)", errno, path);
        if (S_ISLNK(st.st_mode)) {
          char target[4096];
          ssize_t n = readlink(prefix.c_str(), target, sizeof(target));
          if (n < 0) throw SystemExceptionFmt("realpath(%s)", errno, path);
          // readlink does not say when it cut the target short, so a full buffer is treated as an
          // error.
          if (n >= static_cast<ssize_t>(sizeof(target))) throw SystemExceptionFmt("realpath(%s)", EIO, path);
          std::string next(target, n);
          // A relative target starts from the directory holding the link. If /a/b points to ../x,
          // /a/b/c becomes /a/../x/c, which folds to /x/c; "walked" has no links left in it, so
          // the fold is exact.
          if (next.empty() || next[0] != '/') next = (walked.empty() ? "/" : walked + "/") + next;
          for (size_t j = i + 1; j < names.size(); j++) next += "/" + names[j];
          // Ends link cycles: 20 replacements are allowed and the next one throws.
          if (++restarts > 20) throw SystemExceptionFmt("realpath(%s)", ELOOP, path);
          current = normalisePath(next.c_str()).get();
          restarted = true;
          break;
        }
        if (!S_ISDIR(st.st_mode) && i + 1 < names.size())
          throw SystemExceptionFmt("realpath(%s)", ENOTDIR, path);
        walked = prefix;
      }
      if (!restarted) return String(walked.empty() ? "/" : walked.c_str());
    }
  }

}

namespace os {

  bool isExecutableFile(const char* path, const struct stat& st) {
    // access judges by the real user id rather than the effective one. The type test is needed
    // because directories, too, carry execute permission.
    return S_ISREG(st.st_mode) && access(path, X_OK) == 0;
  }

  bool isSetuidRootExecutable(const char* path) {
    struct stat st;
    // lstat does not follow a link, so the answer is about the named entry itself.
    return lstat(path, &st) == 0 && st.st_uid == 0 && (st.st_mode & S_ISUID) && (st.st_mode & S_IXUSR);
  }

  plat::String findInPath(const char* name, bool searchPath) {
    struct stat st;
    if (strchr(name, '/')) {
      if (stat(name, &st) == 0 && isExecutableFile(name, st)) return plat::realPath(name);
      return plat::String();
    }
    const char* pathVar = searchPath ? getenv("PATH") : nullptr;
    if (!pathVar) return plat::String();
    // strSplit cuts the text in place, so it works on a copy and the environment stays unchanged.
    plat::String copy(pathVar);
    char* cursor = copy.buf();
    while (cursor) {
      char* element = plat::strSplit(cursor, ':');
      if (element[0] == '~') throw plat::Exception("PATH contains invalid '~' character");
      plat::DString candidate(plat::DString::Fmt(), "%s/%s", element, name);
      if (stat(candidate.str(), &st) != 0) continue;
      if (isExecutableFile(candidate.str(), st)) return plat::realPath(candidate.str());
      return plat::String();
    }
    return plat::String();
  }

}
