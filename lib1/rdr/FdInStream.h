#ifndef LIB1_RDR_FDINSTREAM_H
#define LIB1_RDR_FDINSTREAM_H

#include "lib1/rdr/BufferedInStream.h"

#include <cstdint>
#include <ctime>
#include <sys/types.h>

namespace rdr {

  // Reads a descriptor. In non-blocking mode a read that would wait gives
  // no data (the reader sees BlockException); otherwise it waits with
  // select up to the time-out.
  class FdInStream : public BufferedInStream {
  public:
    // Told of each read, for timing what arrives on the descriptor.
    class ReadObserver {
    public:
      virtual ~ReadObserver() {}
      // bytes read (0 when the descriptor had nothing); at: for bytes,
      // when the last of them had arrived (the kernel's receive time where
      // the socket gives one, else the read's own), for none the moment it
      // was found empty, on the monotonic clock; drained: nothing was left
      // waiting.
      virtual void socketRead(size_t bytes, int64_t at, bool drained) = 0;
      // Asked before a read: whether to learn also when the segments it
      // takes had arrived (peeks at the socket, a few for each segment):
      // none, the first alone, or all.
      enum Arrivals { NoArrivals, FirstArrival, EveryArrival };
      virtual Arrivals wantArrivals() const { return NoArrivals; }
      // Told before socketRead, in order, where the kernel stamps what
      // arrives: the first bytes of those the read takes had all arrived
      // at at, and every later byte after it.
      virtual void arrival(int64_t /*at*/, size_t /*bytes*/) {}
    };

    // timeoutMs < 0: no limit; bufSize < 0: 16800.
    FdInStream(int fd, int timeoutMs = -1, int bufSize = -1, bool closeOnDestroy = false,
               bool nonBlocking = false);
    ~FdInStream() override;

    void setTimeout(int ms) { timeoutMs = ms; }
    void setNonBlocking(bool nb) { nonBlocking = nb; }
    // From now on every read throws plat::TimedOut.
    void markTimedOut() { timedOut = true; }
    bool isTimedOut() const { return timedOut; }
    // The connection was reset (a write met it first): the end of the
    // stream throws that reset, as the read would have had the write not
    // taken it, instead of EndOfStream.
    void markPeerReset() { peerReset = true; }
    int getFd() const { return fd; }

    // Null stops. On a socket the kernel is asked for the receive time of
    // what arrives, so that a late reader still learns when bytes came.
    void setReadObserver(ReadObserver* observer);
    // The observer is told the kernel's receive times, not the reads'.
    bool kernelReceiveTimes() const { return kernelTimes; }
    // No byte waits on the descriptor now.
    bool nothingWaiting() const;

  protected:
    size_t readData(uint8_t* buf, size_t len) override;

  private:
    // recvmsg with flags, with the kernel's receive time of the last of
    // the bytes read (or peeked) in *stamp, zero where it gave none.
    ssize_t receive(uint8_t* buf, size_t len, timespec* stamp, int flags = 0);
    // Tells the observer when the waiting segments that a read of up to len
    // bytes into buf takes arrived, as far as it asks.
    void peekArrivals(uint8_t* buf, size_t len);

    int fd;
    bool closeOnDestroy;
    bool nonBlocking;
    bool timedOut;
    bool peerReset = false;
    int timeoutMs;
    ReadObserver* observer;
    bool kernelTimes;
  };

  // plat::waitFdReady, with plat::TimedOut when the time runs out.
  void waitForFd(int fd, bool write, int timeoutMs);

}

#endif
