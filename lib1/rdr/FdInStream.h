#ifndef LIB1_RDR_FDINSTREAM_H
#define LIB1_RDR_FDINSTREAM_H

#include "lib1/rdr/BufferedInStream.h"

namespace rdr {

  // Reads a descriptor. In non-blocking mode a read that would wait gives
  // no data (the reader sees BlockException); otherwise it waits with
  // select up to the time-out.
  class FdInStream : public BufferedInStream {
  public:
    // timeoutMs < 0: no limit; bufSize < 0: 16800.
    FdInStream(int fd, int timeoutMs = -1, int bufSize = -1, bool closeOnDestroy = false,
               bool nonBlocking = false);
    ~FdInStream() override;

    void setTimeout(int ms) { timeoutMs = ms; }
    void setNonBlocking(bool nb) { nonBlocking = nb; }
    // From now on every read throws plat::TimedOut.
    void markTimedOut() { timedOut = true; }
    bool isTimedOut() const { return timedOut; }
    int getFd() const { return fd; }

  protected:
    size_t readData(uint8_t* buf, size_t len) override;

  private:
    int fd;
    bool closeOnDestroy;
    bool nonBlocking;
    bool timedOut;
    int timeoutMs;
  };

  // plat::waitFdReady, with plat::TimedOut when the time runs out.
  void waitForFd(int fd, bool write, int timeoutMs);

}

#endif
