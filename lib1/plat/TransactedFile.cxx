#include "lib1/plat/TransactedFile.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("TransactedFile");

}

namespace plat {

  TransactedFile::TransactedFile(const char* path, bool binary, bool isPrivate)
    : target(DString::Fmt(), "%s", path), temp(DString::Fmt(), "%s%s", path, ".tmp") {
    // A stale temporary file (or a link planted in its place) is removed,
    // not written through: the new one is created exclusively, private from
    // its first moment when asked.
    tryRemove(temp.str());
    int fd = openNoInherit(temp.str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                           isPrivate ? 0600 : 0666);
    if (fd < 0) {
      SystemExceptionFmt e("fileOpen(%s)", errno, temp.str());
      temp.clear();
      throw e;
    }
    FILE* f = fdopen(fd, binary ? "wb" : "w");
    if (!f) {
      int err = errno;
      close(fd);
      tryRemove(temp.str());
      temp.clear();
      throw SystemException("fdopen", err);
    }
    fp.reset(f, true);
    try {
      if (isPrivate) {
        struct stat st;
        if (stat(path, &st) == 0 && fchmod(fd, st.st_mode & 0700) != 0)
          throw SystemExceptionFmt("fileMakePrivate/chmod(%s)", errno, temp.str());
        fileMakePrivate(temp.str());
      } else {
        try {
          fileCopyPerms(path, temp.str());
        } catch (const Exception& e) {
          vlog.error("%s", e.str());
        }
      }
    } catch (...) {
      fp.reset();
      tryRemove(temp.str());
      temp.clear();
      throw;
    }
  }

  TransactedFile::~TransactedFile() {
    fp.reset();
    if (temp.data()) tryRemove(temp.str());
  }

  void TransactedFile::commit() {
    if (!fp.get()) return;
    fp.flush();
    // A write that failed earlier (a full disk while a stream emptied its
    // buffer) leaves only the error flag behind.
    if (ferror(fp.get())) throw SystemExceptionFmt("write(%s)", EIO, temp.str());
    if (fsync(fileno(fp.get())) != 0 && errno != EINVAL && errno != EROFS)
      throw SystemExceptionFmt("fsync(%s)", errno, temp.str());
    FILE* f = fp.release();
    if (fclose(f) != 0) throw StdlibException("fclose()");
    fileRename(temp.str(), target.str());
    temp.clear();
  }

}
