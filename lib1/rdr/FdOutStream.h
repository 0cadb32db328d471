#ifndef LIB1_RDR_FDOUTSTREAM_H
#define LIB1_RDR_FDOUTSTREAM_H

#include "lib1/rdr/BufferedOutStream.h"

namespace rdr {

  // Writes a descriptor through a buffer that grows while the descriptor
  // is slow. Every write is reported to the callback.
  class FdOutStream : public BufferedOutStream {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // wouldBlock: the descriptor took nothing.
      virtual void written(FdOutStream* stream, bool wouldBlock) = 0;
      virtual void shutdownDone(FdOutStream* stream) = 0;
      // A dropping write met a reset: the peer went without ending its
      // side first. The reading side may never see the reset itself, as
      // the write took the socket's error.
      virtual void peerReset(FdOutStream*) {}
    };

    // timeoutMs < 0: no limit; maxBufSize < 0: the MaxOutBufferSize setting.
    FdOutStream(int fd, int timeoutMs = -1, int maxBufSize = -1, bool closeOnDestroy = false);
    // Writes out what it can without waiting, errors ignored.
    ~FdOutStream() override;

    void setCallback(Callback* cb) { callback = cb; }
    void setTimeout(int ms) { timeoutMs = ms; }
    bool isNonBlocking() const { return nonBlocking; }
    int getFd() const { return fd; }

    // Half-closes the socket once nothing is buffered; the owner calls it
    // again when the buffer has drained.
    bool shutdown() override;

    // On a socket, a write that finds the peer gone (EPIPE, ECONNRESET)
    // throws nothing while this is set: its bytes and every later byte are
    // dropped, so that the reading side, which still has what the peer sent
    // before it went and then comes to the end, tells how the connection
    // ended (a reset is handed to it through the callback). Elsewhere such
    // a write throws as any error does.
    void setDropWhenPeerGone(bool on) { dropWhenPeerGone = on; }
    // Whether a write found the peer gone and was dropped.
    bool peerGone() const { return gone; }

  protected:
    size_t writeData(const uint8_t* data, size_t len, bool wait) override;

  private:
    int fd;
    bool closeOnDestroy;
    int timeoutMs;
    Callback* callback;
    bool dropWhenPeerGone = false;
    bool gone = false;
  };

}

#endif
