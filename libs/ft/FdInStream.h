#ifndef LIBS_FT_FDINSTREAM_H
#define LIBS_FT_FDINSTREAM_H

#include "lib1/rdr/BufferedInStream.h"

namespace ft {

  // Reads a local file being uploaded; the end of the file is EndOfStream.
  class FdInStream : public rdr::BufferedInStream {
  public:
    // Takes the descriptor.
    explicit FdInStream(int fd);
    ~FdInStream() override;
    FdInStream(const FdInStream&) = delete;
    FdInStream& operator=(const FdInStream&) = delete;

  protected:
    size_t readData(uint8_t* buf, size_t len) override;

  private:
    int fd;
  };

}

#endif
