/*
 * Holds a stdio stream together with a flag telling whether to close it. Opening, replacing and
 * destroying all pass through reset, which is where an owned stream is closed; release gives the
 * stream away and clears the flag.
 */
#include "lib1/plat/FilePtr.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/types.h>

namespace {

  plat::LogWriter vlog("FilePtr");

  // Indexed by FilePtr::Mode, so the order must match the enum. An unknown mode gives "", which
  // fileOpen rejects with EINVAL.
  const char* modeText(int mode) {
    static const char* const texts[] = {"r", "w", "a", "a+", "r+", "r+", "w+"};
    return mode >= 0 && mode <= 6 ? texts[mode] : "";
  }

}

namespace plat {

  FilePtr::FilePtr(FILE* f, bool o) : logCloseErrors(true), owns(o), file(f) {}

  FilePtr::FilePtr(const char* path, int mode, bool binary)
    : logCloseErrors(true), owns(false), file(nullptr) {
    // open ends in reset, which reads file and owns, so both must be set before this call.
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
      // Exclusive creation means that a file which exists but could not be opened, or which
      // appeared since the first try, makes this throw instead of being emptied.
      if (!f) f = fileOpen(path, binary ? "w+bx" : "w+x");
    } else {
      f = fileOpen(path, text);
    }
    // The old stream is closed only now, so a failed open leaves it in place.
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
    // getline, unlike fgets, tells how much it read, so that a NUL byte in
    // a line cannot pull the next line into this one.
    char* line = nullptr;
    size_t capacity = 0;
    // The stream's error flag may date from an earlier call; a zero errno then shows that this
    // call set none, and EIO is reported.
    errno = 0;
    ssize_t n = getline(&line, &capacity, file);
    // getline may allocate even when it fails, so the buffer is owned before the result is looked
    // at.
    std::unique_ptr<char, void (*)(void*)> owned(line, free);
    if (n < 0) {
      if (ferror(file)) throw SystemException("Error reading from file", errno ? errno : EIO);
      return false;
    }
    // A successful getline returns at least one byte, so the index is valid. An empty line gives
    // true with an empty buffer, and a last line without a line feed is still returned.
    if (line[n - 1] == '\n') n--;
    if (n > INT_MAX) throw SystemException("Error reading from file", EFBIG);
    buffer.append(line, static_cast<int>(n));
    return true;
  }


}
