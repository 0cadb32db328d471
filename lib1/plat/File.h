#ifndef LIB1_PLAT_FILE_H
#define LIB1_PLAT_FILE_H

#include "lib1/plat/String.h"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

// A thin layer over POSIX files. Descriptors are opened close-on-exec;
// failed system calls throw SystemException with the operation's text.
namespace plat {

  // open() with close-on-exec; -1 with errno on failure.
  int openNoInherit(const char* path, int flags, mode_t mode);
  int fileOpenFd(const char* path, int flags, mode_t mode);

  // fopen-style open without inheritance: one of r, w, a, then any of +,
  // x (exclusive; cancels w's truncation), e and b. New files get 0664
  // less the umask. Null with errno on failure (EINVAL for a bad mode).
  FILE* tryFileOpen(const char* path, const char* mode);
  FILE* fileOpen(const char* path, const char* mode);

  bool isDirectory(const char* path);
  bool pathExists(const char* path);
  bool fileExists(const char* path);
  bool tryRemove(const char* path);
  bool tryRename(const char* from, const char* to);
  void fileRemove(const char* path);
  void fileRename(const char* from, const char* to);

  void fileSeek(FILE* file, int64_t offset, int whence);
  int64_t fileTell(FILE* file);
  int64_t fileLength(FILE* file);
  void fileTruncate(FILE* file, int64_t length);
  // A write lock on the whole file against other processes; false when
  // another process holds it.
  bool fileLock(FILE* file, bool wait);
  void fileUnlock(FILE* file);

  int64_t fileGetSize(const char* path);
  // In 100-nanosecond ticks since 1601, whole seconds.
  int64_t fileGetModTime(const char* path);

  void chDir(const char* path);
  String getCwd();

  // Gives "to" the permission bits of "from"; false when "from" is missing.
  bool fileCopyPerms(const char* from, const char* to);
  // Owned by the effective user, with no group or other permissions.
  void fileMakePrivate(const char* path);

  // True when created (0700 when private, else 0777, less the umask). An
  // existing directory gives false, after fileMakePrivate when private and
  // makePrivate are both set.
  bool mkDir(const char* path, bool isPrivate, bool makePrivate);
  bool mkDirs(const char* path, bool isPrivate, bool makePrivate);
  // A new directory takes the owner, group and (masked) mode of its parent.
  bool mkDirMatchParent(const char* path, bool isPrivate);
  void rmDir(const char* path, bool recursive);

  // The absolute path with symbolic links resolved; ".." is folded on the
  // text before any link is followed.
  String realPath(const char* path);

}

namespace os {

  // Locates an executable, directly when the name holds a '/', else
  // through PATH when searchPath is set; null when not found.
  plat::String findInPath(const char* name, bool searchPath);
  bool isExecutableFile(const char* path, const struct stat& st);
  bool isSetuidRootExecutable(const char* path);

}

#endif
