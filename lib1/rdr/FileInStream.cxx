/*
 * Fills the buffered read window from a stdio file with blocking fread() calls.
 */
#include "lib1/rdr/FileInStream.h"

namespace rdr {

  FileInStream::FileInStream(const char* path, bool binary)
    : BufferedInStream(16800), file(path, plat::FilePtr::Read, binary) {
    rewindable = false;
  }

  FileInStream::FileInStream(FILE* f, bool owns) : BufferedInStream(16800), file(f, owns) {
    rewindable = false;
  }

  void FileInStream::setSecret() {
    BufferedInStream::setSecret();
    setvbuf(file.get(), nullptr, _IONBF, 0);
  }

  size_t FileInStream::readData(uint8_t* buf, size_t len) {
    size_t n = fread(buf, 1, len, file.get());
    // A short count is passed on as it is; end of file or an error throws only from a call that
    // read nothing.
    if (n > 0) return n;
    if (feof(file.get())) throw EndOfStream();
    throw plat::StdlibException("reading from file failed");
  }

}
