#ifndef LIBS_PRINT_PRINTSTREAM_H
#define LIBS_PRINT_PRINTSTREAM_H

#include "lib1/plat/String.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/TransferId.h"

#include <cstdint>

namespace plat { class TempFile; }

namespace print {

  // Receives one file of a print job into its temporary file, through that
  // file's own descriptor. It grants exactly the listed size: more data, a
  // short write, bytes the disk's reserve cannot spare or a cancel from the
  // owner ends it short, and a file that ends short is never printed.
  class PrintStream : public ft::DownloadManager::Stream {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // More bytes of the current job arrived; false cancels it.
      virtual bool progress(uint64_t length, int) = 0;
      virtual void completed(PrintStream* stream) = 0;
      virtual void cancelled(PrintStream* stream) = 0;
      virtual void deleted(PrintStream* stream) = 0;
      // The temporary file of a job file, or null.
      virtual plat::TempFile* tempFile(ft::TransferId id) = 0;
    };

    PrintStream(const void* owner, ft::TransferId id, Callback* callback, uint64_t expected);
    ~PrintStream() override;

    uint64_t getByteLimit() override { return expected; }
    void dataReceived(const uint8_t* data, int length) override;
    void close(const char* text) override;

    const void* owner;
    ft::TransferId id;
    plat::String path;
    int fd;
    Callback* callback;
    uint64_t written;
    uint64_t expected;
    // The file can no longer be complete.
    bool failed;
    // Why, when the disk's reserve refused the bytes: for the user.
    plat::String refusal;
  };

}

#endif
