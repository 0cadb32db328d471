/*
 * Creates files with random names and ties one to an object that can remove it when destroyed. The
 * constructor joins directory and prefix, lets createUnique choose a name and open the file, then
 * wraps the descriptor in a stdio stream held by fp. The default prefix is shared by the whole
 * process, under a mutex.
 */
#include "lib1/plat/TempFile.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Mutex.h"
#include "lib1/plat/Random.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("TempFile");

  const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

  // Mutex and prefix are function-local statics, so they exist as soon as code running during
  // static initialisation asks for them.
  plat::Mutex& prefixMutex() {
    static plat::Mutex m;
    return m;
  }

  plat::String& prefixValue() {
    static plat::String p("zor");
    return p;
  }

}

namespace plat {

  String TempFile::tempDir() {
    const char* dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = getenv("TMP");
    if (!dir || !*dir) dir = "/tmp";
    return String(dir);
  }

  void TempFile::setDefaultPrefix(const char* prefix) {
    MutexLock lock(prefixMutex());
    prefixValue() = String(prefix ? prefix : "zor");
  }

  String TempFile::defaultPrefix() {
    MutexLock lock(prefixMutex());
    return prefixValue();
  }

  int TempFile::createUnique(const char* prefixPath, String* out) {
    DString name;
    for (int attempt = 0; attempt < 10; attempt++) {
      unsigned char bytes[8];
      randomBytes(bytes, sizeof(bytes));
      // The 8 bytes form one 64-bit number whose base-62 digits, lowest first, pick the
      // characters; 62^8 is far below 2^64, so there are digits enough.
      uint64_t n = 0;
      for (unsigned char b : bytes) n = (n << 8) | b;
      name.clear();
      name.append(prefixPath);
      for (int i = 0; i < 8; i++) {
        name.appendChars(alphabet[n % 62], 1);
        n /= 62;
      }
      int fd = openNoInherit(name.str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      if (fd >= 0) {
        *out = name.release();
        return fd;
      }
      if (errno != EEXIST) return -1;
    }
    return -1;
  }

  TempFile::TempFile(const char* prefix) : removeOnDestruction(true) {
    String dir = tempDir();
    String p = prefix ? String(prefix) : defaultPrefix();
    DString prefixPath(DString::Fmt(), "%s/%s", dir.get(), p.get());
    int fd = createUnique(prefixPath.str(), &path);
    if (fd < 0) throw SystemException("mkstemp", errno);
    FILE* f = fdopen(fd, "r+");
    if (!f) {
      // Saved first because close and tryRemove may change errno. The destructor does not run when
      // a constructor throws, hence the cleanup here.
      int err = errno;
      close(fd);
      tryRemove(path);
      throw SystemException("fdopen", err);
    }
    fp.reset(f, true);
  }

  TempFile::~TempFile() {
    if (!removeOnDestruction) return;
    fp.reset();
    // An exception leaving a destructor would end the program, so a failed removal is only logged.
    try {
      fileRemove(path);
    } catch (const Exception& e) {
      vlog.error("%s", e.str());
    }
  }

}
