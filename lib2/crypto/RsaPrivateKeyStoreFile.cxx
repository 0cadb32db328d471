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

  // Opens the key file for reading once it is known to be this user's and
  // private: a key others can read is made private before it is used.
  FILE* openKeyFile(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw plat::SystemExceptionFmt("open(%s)", errno, path);
    try {
      struct stat st;
      if (fstat(fd, &st) != 0) throw plat::SystemException("fstat", errno);
      if (st.st_uid != geteuid()) throw plat::Exception("the file belongs to another user");
      if ((st.st_mode & 077) != 0) {
        if (fchmod(fd, 0600) != 0) throw plat::SystemException("fchmod", errno);
        vlog.info("Private key file %s was open to other users: made private", path);
      }
      FILE* file = fdopen(fd, "rb");
      if (!file) throw plat::SystemException("fdopen", errno);
      return file;
    } catch (...) {
      close(fd);
      throw;
    }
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
      rdr::FileInStream file(openKeyFile(path), true);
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
