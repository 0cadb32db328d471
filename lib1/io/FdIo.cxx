/*
 * Connects one descriptor's buffered streams to the thread's dispatcher and to an IoHandler.
 * Descriptor events arrive as processReadable and processWritable, which call the handler or drain
 * the output; the output stream reports back through written, shutdownDone and peerReset. The
 * state moves from Open to WriteSideClosing or ShuttingDown, and ShuttingDown ends with the object
 * deleting itself, so it must live on the heap. While a dispatcher is attached, that deletion is
 * put off to a timer or to the dispatcher's end, so that shutdown can be called from inside a
 * callback.
 */
#include "lib1/io/FdIo.h"

#include "lib1/io/FdManager.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/FdInStream.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("FdIo");

  // Seconds times 1000 must fit in the timer's 32-bit millisecond count.
  const int maxLazyFlushSeconds = 2147483;

  plat::IntParameter lazyFlushTimeout(
    "LazyFlushTimeout",
    "Maximum number of seconds for which attempts should be made to flush data to an "
    "unresponsive client (maximum 49 days)",
    300, true, nullptr, 0, maxLazyFlushSeconds);

  // The parameter's range keeps the product in range.
  int lazyFlushMs() { return static_cast<int>(lazyFlushTimeout) * 1000; }

  const char* boolText(bool b) { return b ? "true" : "false"; }

}

namespace io {

  FdIo::FdIo(int fd_, bool closeOnDestroy_, bool connecting_, int inBufSize, int outMaxBufSize,
             bool nonBlocking)
    : connecting(connecting_), flushTimer(this), shutdownTimer(this) {
    initSockets();
    if (fd_ >= 0) attachFd(fd_, closeOnDestroy_, inBufSize, outMaxBufSize, nonBlocking);
  }

  FdIo::~FdIo() {
    setHandler(nullptr, false);
    // setHandler returns early when handler is already null, yet shutdown without tellHandler
    // leaves the registration in place.
    if (fdMgr) fdMgr->registerHandler(this, false);
    flushTimer.stop();
    shutdownTimer.stop();
    inStream = nullptr;
    outStream = nullptr;
    in.reset();
    out.reset();
    if (closeOnDestroy && fd >= 0) close(fd);
  }

  void FdIo::attachFd(int fd_, bool closeOnDestroy_, int inBufSize, int outMaxBufSize,
                      bool nonBlocking) {
    PLAT_ASSERT(fd < 0);
    fd = fd_;
    closeOnDestroy = closeOnDestroy_;
    in.reset(new rdr::FdInStream(fd, -1, inBufSize, false, false));
    out.reset(new rdr::FdOutStream(fd, -1, outMaxBufSize, false));
    out->setCallback(this);
    inStream = in.get();
    outStream = out.get();
    if (nonBlocking) setBlocking(fd, false);
  }

  // Reading SO_ERROR clears it in the socket, so a nonzero error is kept for later calls; zero is
  // asked for again.
  int FdIo::socketError() {
    if (socketErr) return socketErr;
    int err = 0;
    socklen_t len = sizeof(err);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
      throw plat::SystemException("getsockopt", errno);
    socketErr = err;
    return err;
  }

  const char* FdIo::displayName() {
    if (name.empty()) name.appendFormat("<fd%d>", fd);
    return name.str();
  }

  void FdIo::setTimeout(int ms) {
    if (in) in->setTimeout(ms);
    if (out) out->setTimeout(ms);
  }

  void FdIo::setInterests(bool read, bool write) {
    wantRead = read;
    wantWrite = write;
    if (fdMgr) fdMgr->setInterest(this, read, write, false, false, false);
  }

  void FdIo::setHandler(IoHandler* h, bool wantReadEvents) {
    if (!h && !handler) return;
    PLAT_ASSERT(in);
    handler = h;
    if (!fdMgr) {
      fdMgr = FdManager::current();
      PLAT_ASSERT(fdMgr);
    }
    fdMgr->registerHandler(this, h != nullptr);
    if (state != ShuttingDown) setInterests(h && wantReadEvents, h && connecting);
    if (h) {
      // Bytes already buffered, or a time-out already noted, raise no event on the descriptor, so
      // this object is queued by hand. While connecting, the write side waits for a real event
      // instead.
      if (wantReadEvents && (in->avail() > 0 || in->isTimedOut())) fdMgr->readable.insert(this);
      if (!connecting) fdMgr->writable.insert(this);
      fdMgr->wakeTimer.start(0);
    } else {
      flushTimer.stop();
      fdMgr = nullptr;
    }
    in->setNonBlocking(h != nullptr);
    out->setNonBlocking(h != nullptr);
  }

  void FdIo::processReadable() {
    PLAT_ASSERT(handler);
    try {
      handler->ioReadable(this);
    } catch (plat::Exception& e) {
      vlog.info("Read error: %s", e.str());
      shutdown(false, true);
    }
  }

  void FdIo::processWritable() {
    try {
      connecting = false;
      setInterests(wantRead, false);
      // Buffered output goes before any state action. Once it is out, written() marks this
      // writable again and control returns here with an empty buffer to reach the switch.
      if (out->bufferedBytes() > 0) {
        out->writeBuffered(!out->isNonBlocking());
        return;
      }
      switch (state) {
      case ShuttingDown:
        shutdownTimer.start(0);
        break;
      case WriteSideClosing:
        out->shutdown();
        fdMgr->setInterest(this, wantRead, false, false, false, false);
        break;
      case Open:
        PLAT_ASSERT(handler);
        handler->ioWritable(this);
        break;
      }
    } catch (plat::Exception& e) {
      vlog.info("Write error: %s", e.str());
      shutdown(false, true);
    }
  }

  void FdIo::written(rdr::FdOutStream*, bool wouldBlock) {
    if (wouldBlock) {
      if (fdMgr) {
        setInterests(wantRead, true);
        // With the default of 300 seconds the timer runs 300000 ms; a write that gets through
        // stops it.
        flushTimer.start(lazyFlushMs());
      }
      return;
    }
    if (fdMgr) {
      flushTimer.stop();
      fdMgr->markWritable(this);
    }
  }

  void FdIo::shutdownDone(rdr::FdOutStream*) {
    // Only Open moves on, so a ShuttingDown object is not pulled back.
    if (state == Open) state = WriteSideClosing;
  }

  void FdIo::peerReset(rdr::FdOutStream*) { in->markPeerReset(); }

  bool FdIo::timerExpired(plat::Timer* timer) {
    if (timer == &shutdownTimer) {
      // Deletes this, so no member may be touched afterwards.
      completeShutdown();
      return false;
    }
    if (state == ShuttingDown) {
      // Nobody may read any more to notice the time-out: give up the
      // output and finish the shutdown.
      vlog.debug("flush timed out %p (fd=%d)", static_cast<void*>(this), fd);
      shutdownTimer.start(0);
      return false;
    }
    // Output stalled too long is reported through the input stream, and a handler that wants reads
    // is woken to find it.
    in->markTimedOut();
    if (wantRead && fdMgr) fdMgr->markReadable(this);
    return false;
  }

  void FdIo::shutdown(bool flush, bool tellHandler) {
    vlog.debug("shutdown %p (fd=%d), flush %s (tellHandler %s)", static_cast<void*>(this), fd,
               boolText(flush), boolText(tellHandler));
    if (!fdMgr) {
      PLAT_ASSERT(!tellHandler);
      vlog.debug("immediate shutdown %p (fd=%d)", static_cast<void*>(this), fd);
      // Without a dispatcher the object is gone when shutdown returns; callers must not use it
      // again.
      delete this;
      return;
    }
    state = ShuttingDown;
    setInterests(false, false);
    if (!tellHandler) handler = nullptr;
    if (flush) {
      // Leads to processWritable, which drains the buffer and then starts shutdownTimer;
      // flushTimer bounds the wait if the peer stops reading.
      fdMgr->markWritable(this);
    } else {
      shutdownTimer.start(0);
    }
  }

  void FdIo::completeShutdown() {
    vlog.debug("shutdown complete %p (fd=%d)", static_cast<void*>(this), fd);
    if (handler) {
      try {
        handler->ioShutdown(this);
      } catch (plat::Exception& e) {
        vlog.info("Shutdown error: %s", e.str());
      }
    }
    // Cleared before the delete so that the destructor finds no handler and does not unregister a
    // second time.
    if (fdMgr) fdMgr->registerHandler(this, false);
    fdMgr = nullptr;
    handler = nullptr;
    delete this;
  }

  void FdIo::fdManagerDestroyed() {
    if (state == ShuttingDown) {
      if (handler) {
        try {
          handler->ioShutdown(this);
        } catch (plat::Exception& e) {
          vlog.info("Shutdown error: %s", e.str());
        }
      }
      vlog.debug("shutdown completed by FdManager dtor %p (fd=%d)", static_cast<void*>(this), fd);
      if (fdMgr) fdMgr->registerHandler(this, false);
      fdMgr = nullptr;
      handler = nullptr;
      delete this;
      return;
    }
    // An object not shutting down outlives the dispatcher, with no handler; a shutdown before the
    // next setHandler deletes it at once.
    handler = nullptr;
    fdMgr->registerHandler(this, false);
    fdMgr = nullptr;
  }

  void FdIo::markReadable() {
    if (fdMgr && state != ShuttingDown) fdMgr->markReadable(this);
  }

}
