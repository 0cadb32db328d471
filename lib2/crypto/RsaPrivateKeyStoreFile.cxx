#include "lib2/crypto/RsaPrivateKeyStoreFile.h"

#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Path.h"
#include "lib1/plat/TransactedFile.h"
#include "lib1/rdr/FileInStream.h"
#include "lib1/rdr/FileOutStream.h"
#include "lib1/rdr/HexInStream.h"
#include "lib1/rdr/HexOutStream.h"
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaPrivateKey.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("RsaPrivateKeyStore");

  // A key is only ever a plain file: anything else at the path is named in
  // the refusal.
  void checkPlainFile(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return;
    const char* kind = S_ISFIFO(st.st_mode)                          ? "a FIFO"
                       : S_ISDIR(st.st_mode)                         ? "a folder"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                        ? "a socket"
                                                                     : "something else";
    throw plat::ExceptionFmt("not a regular file but %s", kind);
  }

  // Opens this user's key file for reading. A device is refused before the
  // open can reach its driver, and the open itself never waits (a FIFO
  // would wait for a writer for ever). The file's mode is left alone until
  // its contents have proved to be a key: the path may be a link to any
  // other file of the user.
  FILE* openKeyFile(const char* path, struct stat& st) {
    if (stat(path, &st) == 0) checkPlainFile(st);
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw plat::SystemExceptionFmt("open(%s)", errno, path);
    try {
      if (fstat(fd, &st) != 0) throw plat::SystemException("fstat", errno);
      checkPlainFile(st);
      if (st.st_uid != geteuid()) throw plat::Exception("the file belongs to another user");
      int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw plat::SystemException("fcntl", errno);
      FILE* file = fdopen(fd, "rb");
      if (!file) throw plat::SystemException("fdopen", errno);
      return file;
    } catch (...) {
      close(fd);
      throw;
    }
  }

  // A key others could read is made private once it has been read as one.
  void makePrivate(FILE* file, const struct stat& st, const char* path) {
    if ((st.st_mode & 077) == 0) return;
    if (fchmod(fileno(file), 0600) != 0) throw plat::SystemException("fchmod", errno);
    vlog.info("Private key file %s was open to other users: made private", path);
  }

  // The key file's directory must be a real directory of this user that
  // nobody else may add to or rename in, or the file could be swapped.
  void checkKeyDirectory(const char* dir) {
    struct stat st;
    if (lstat(dir, &st) != 0) throw plat::SystemExceptionFmt("lstat(%s)", errno, dir);
    const char* fault = !S_ISDIR(st.st_mode)      ? "not a directory"
                        : st.st_uid != geteuid()  ? "owned by another user"
                        : (st.st_mode & 022) != 0 ? "writable by others"
                                                  : nullptr;
    if (fault) throw plat::ExceptionFmt("Key directory %s is unsafe: %s", dir, fault);
  }

}

namespace crypto {

  RsaPrivateKeyStoreFile::RsaPrivateKeyStoreFile(const char* path, Callback* progress,
                                                 bool autoGenerate, bool hexText)
    : RsaPrivateKeyStore(progress, autoGenerate, hexText), path(path) {}

  void RsaPrivateKeyStoreFile::checkPath() const {
    if (!path.get() || !*path.get()) throw RsaException("No private key file specified");
  }

  bool RsaPrivateKeyStoreFile::loadKey(RsaPrivateKey& key) {
    checkPath();
    if (!plat::fileExists(path)) return false;
    try {
      struct stat st;
      FILE* opened = openKeyFile(path, st);
      rdr::FileInStream file(opened, true);
      file.setSecret();
      bool complete;
      if (hexText) {
        rdr::HexInStream hex(&file);
        hex.setSecret();
        complete = key.read(hex);
      } else {
        complete = key.read(file);
      }
      if (!complete) throw rdr::EndOfStream();
      key.check();
      makePrivate(opened, st, path);
    } catch (plat::Exception& e) {
      key.clear();
      throw RsaException("Error getting private key from %s: %s", path.get(), e.str());
    }
    return true;
  }

  void RsaPrivateKeyStoreFile::storeKey(const RsaPrivateKey& key) {
    checkPath();
    plat::String dir = plat::dirName(path);
    plat::mkDirs(dir, true, false);
    checkKeyDirectory(dir);
    plat::TransactedFile file(path, true, true);
    {
      rdr::FileOutStream out(file.file().get(), false);
      out.setSecret();
      if (hexText) {
        rdr::HexOutStream hex(&out);
        hex.setSecret();
        key.write(hex);
        hex.flush();
      } else {
        key.write(out);
      }
      out.flush();
    }
    file.commit();
  }

}
