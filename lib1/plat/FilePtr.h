#ifndef LIB1_PLAT_FILEPTR_H
#define LIB1_PLAT_FILEPTR_H

#include <cstdio>

namespace plat {

  class DString;

  // An owned stdio handle; "-" opens standard input or output, borrowed.
  class FilePtr {
  public:
    enum Mode {
      Read = 0,               // "r"
      Write = 1,              // "w": create or truncate
      Append = 2,             // "a"
      ReadAppend = 3,         // "a+"
      ReadWrite = 4,          // "r+": an existing file
      ReadWriteOrCreate = 5,  // "r+", else created exclusively with "w+x"
      ReadWriteTruncate = 6,  // "w+"
    };

    explicit FilePtr(FILE* file = nullptr, bool owns = true);
    FilePtr(const char* path, int mode, bool binary = false);
    ~FilePtr();
    FilePtr(const FilePtr&) = delete;
    FilePtr& operator=(const FilePtr&) = delete;

    void open(const char* path, int mode, bool binary = false);
    // Closes an owned handle (logging a close error when asked to) and holds
    // the new one.
    void reset(FILE* file = nullptr, bool owns = true);
    // Hands the handle over without closing it.
    FILE* release();
    void flush();
    // One whole line of any length, without its line feed, its text ending
    // at a NUL byte in it; false at the end of the file when nothing was
    // read.
    bool readLine(DString& buffer);

    FILE* get() const { return file; }
    operator FILE*() const { return file; }
    bool isOwned() const { return owns; }

    bool logCloseErrors;

  private:
    bool owns;
    FILE* file;
  };

}

#endif
