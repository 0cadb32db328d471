#ifndef LIB1_RDR_FILEOUTSTREAM_H
#define LIB1_RDR_FILEOUTSTREAM_H

#include "lib1/plat/FilePtr.h"
#include "lib1/rdr/BufferedNBOutStream.h"

namespace rdr {

  // Writes a stdio file ("-" is standard output). flush() reports every
  // write error; the destructor flushes too but can only drop its errors,
  // so callers that must know flush first.
  class FileOutStream : public BufferedNBOutStream {
  public:
    FileOutStream(const char* path, bool binary = true, bool append = false);
    FileOutStream(FILE* file, bool owns);
    ~FileOutStream() override;

    void flush() override;
    // Also keeps stdio from buffering the file on its own; call it before
    // the first write.
    void setSecret() override;

  protected:
    size_t writeData(const uint8_t* data, size_t len, bool wait) override;

  private:
    plat::FilePtr file;
  };

}

#endif
