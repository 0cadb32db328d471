#ifndef LIB1_RDR_FILEINSTREAM_H
#define LIB1_RDR_FILEINSTREAM_H

#include "lib1/plat/FilePtr.h"
#include "lib1/rdr/BufferedInStream.h"

namespace rdr {

  // Reads a stdio file ("-" is standard input). Not rewindable: files are
  // read blocking, so nothing before the read position is kept.
  class FileInStream : public BufferedInStream {
  public:
    explicit FileInStream(const char* path, bool binary = true);
    FileInStream(FILE* file, bool owns);
    // Also keeps stdio from buffering the file on its own; call it before
    // the first read.
    void setSecret() override;

  protected:
    size_t readData(uint8_t* buf, size_t len) override;

  private:
    plat::FilePtr file;
  };

}

#endif
