#ifndef LIB1_IO_FDIO_H
#define LIB1_IO_FDIO_H

#include "lib1/io/FdHandler.h"
#include "lib1/io/Io.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Timer.h"
#include "lib1/rdr/FdOutStream.h"

#include <memory>

namespace rdr { class FdInStream; }

namespace io {

  class FdManager;

  // A connection over a descriptor. While a handler is attached it never
  // blocks: reads end in BlockException and output waits in the buffer for
  // writability. Output stuck for LazyFlushTimeout seconds makes the
  // connection time out.
  class FdIo : public Io, public plat::Timer::Callback, public rdr::FdOutStream::Callback,
               public FdHandler {
  public:
    // Sizes of -1 mean the stream defaults.
    FdIo(int fd, bool closeOnDestroy, bool connecting = false, int inBufSize = -1,
         int outMaxBufSize = -1, bool nonBlocking = true);
    ~FdIo() override;

    void attachFd(int fd, bool closeOnDestroy, int inBufSize = -1, int outMaxBufSize = -1,
                  bool nonBlocking = true);
    // The stored error, else the socket's pending error (which is then kept).
    int socketError();

    void setHandler(IoHandler* handler, bool wantRead) override;
    void shutdown(bool flush, bool tellHandler) override;
    void markReadable() override;
    FdIo* asFdIo() override { return this; }
    const char* displayName() override;
    const char* peerEndpoint() override { return ""; }
    const char* peerAddress() override { return ""; }
    const char* myEndpoint() override { return ""; }
    void setTimeout(int ms) override;

    bool timerExpired(plat::Timer* timer) override;
    void written(rdr::FdOutStream* stream, bool wouldBlock) override;
    void shutdownDone(rdr::FdOutStream* stream) override;
    void peerReset(rdr::FdOutStream* stream) override;
    void processReadable() override;
    void processWritable() override;
    void processError(int code) override { socketErr = code; }
    void fdManagerDestroyed() override;

    enum State { Open = 0, WriteSideClosing = 1, ShuttingDown = 2 };
    State getState() const { return state; }
    IoHandler* getHandler() const { return handler; }

  protected:
    bool connecting;
    FdManager* fdMgr = nullptr;
    bool closeOnDestroy = false;
    int socketErr = 0;
    plat::DString name;

  private:
    void setInterests(bool read, bool write);
    void completeShutdown();

    IoHandler* handler = nullptr;
    plat::Timer flushTimer;
    plat::Timer shutdownTimer;
    bool wantRead = false;
    bool wantWrite = false;
    State state = Open;
    std::unique_ptr<rdr::FdInStream> in;
    std::unique_ptr<rdr::FdOutStream> out;
  };

}

#endif
