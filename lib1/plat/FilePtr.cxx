#include "lib1/plat/FilePtr.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <cstring>

namespace {

  plat::LogWriter vlog("FilePtr");

  const char* modeText(int mode) {
    static const char* const texts[] = {"r", "w", "a", "a+", "r+", "r+", "w+"};
    return mode >= 0 && mode <= 6 ? texts[mode] : "";
  }

}

namespace plat {

  FilePtr::FilePtr(FILE* f, bool o) : logCloseErrors(true), owns(o), file(f) {}

  FilePtr::FilePtr(const char* path, int mode, bool binary)
    : logCloseErrors(true), owns(false), file(nullptr) {
    open(path, mode, binary);
  }

  FilePtr::~FilePtr() { reset(); }

  void FilePtr::open(const char* path, int mode, bool binary) {
    if (strcmp(path, "-") == 0) {
      if (mode == Read) reset(stdin, false);
      else if (mode == Write || mode == Append) reset(stdout, false);
      else throw ExceptionFmt("Invalid mode for filename \"%s\"", path);
      return;
    }
    char text[8] = "";
    strcat(text, modeText(mode));
    if (binary && text[0]) strcat(text, "b");
    FILE* f;
    if (mode == ReadWriteOrCreate) {
      f = tryFileOpen(path, text);
      if (!f) f = fileOpen(path, binary ? "w+bx" : "w+x");
    } else {
      f = fileOpen(path, text);
    }
    reset(f, true);
  }

  void FilePtr::reset(FILE* f, bool o) {
    if (file && owns && fclose(file) != 0 && logCloseErrors)
      vlog.error("%s", StdlibException("fclose()").str());
    file = f;
    owns = o;
  }

  FILE* FilePtr::release() {
    FILE* f = file;
    file = nullptr;
    owns = false;
    return f;
  }

  void FilePtr::flush() {
    // fflush(nullptr) would flush every stream of the process.
    if (file && fflush(file) != 0) throw StdlibException("fflush()");
  }

  bool FilePtr::readLine(DString& buffer) {
    buffer.clear();
    size_t want = 64;
    for (;;) {
      size_t start = buffer.length();
      buffer.reserve(want);
      errno = 0;
      if (!fgets(buffer.buf() + start, buffer.capacity() - start, file)) {
        if (ferror(file)) throw SystemException("Error reading from file", errno ? errno : EIO);
        buffer.resync();
        return buffer.length() > 0;
      }
      buffer.resync();
      size_t len = buffer.length();
      if (len > 0 && buffer.str()[len - 1] == '\n') {
        buffer.buf()[len - 1] = '\0';
        buffer.resync();
        return true;
      }
      if (feof(file)) return true;
      want = 2 * len + 2;
    }
  }

}
