/*
 * Passes buffered bytes to a stdio file, so output crosses two buffers, the stream's own and then
 * that of stdio, and flush() drains them in that order.
 */
#include "lib1/rdr/FileOutStream.h"

#include <cstdio>

namespace rdr {

  FileOutStream::FileOutStream(const char* path, bool binary, bool append)
    : BufferedNBOutStream(16384),
      file(path, append ? plat::FilePtr::Append : plat::FilePtr::Write, binary) {}

  FileOutStream::FileOutStream(FILE* f, bool owns) : BufferedNBOutStream(16384), file(f, owns) {}

  FileOutStream::~FileOutStream() {
    try {
      flushBuffer(!nonBlocking);
    } catch (plat::Exception&) {
    }
  }

  void FileOutStream::flush() {
    flushBuffer(true);
    // stdio holds its own buffer; a full disk shows only when it drains.
    if (fflush(file.get()) != 0) throw plat::StdlibException("writing to file failed");
  }

  void FileOutStream::setSecret() {
    BufferedNBOutStream::setSecret();
    setvbuf(file.get(), nullptr, _IONBF, 0);
  }

  size_t FileOutStream::writeData(const uint8_t* data, size_t len, bool) {
    // A short fwrite() count means an error, so a partial write throws and is not returned as a
    // smaller count.
    if (fwrite(data, 1, len, file.get()) != len)
      throw plat::StdlibException("writing to file failed");
    return len;
  }

}
