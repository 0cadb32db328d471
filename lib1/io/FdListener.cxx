/*
 * Turns readiness of a listening descriptor into ioConnected calls on the acceptor. Setting an
 * acceptor registers the listener with the thread's dispatcher, and clearing it unregisters. In
 * between, backOff suspends accepting and the pause timer resumes it.
 */
#include "lib1/io/FdListener.h"

#include "lib1/io/FdManager.h"
#include "lib1/io/Io.h"
#include "lib1/io/IoAcceptor.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/Exception.h"

#include <unistd.h>

namespace {

  const int backOffMs = 100;

}

namespace io {

  FdListener::FdListener(int fd_) : pauseTimer(this) {
    initSockets();
    fd = fd_;
  }

  FdListener::~FdListener() {
    // Detaching comes before close because it also puts the descriptor back into blocking mode.
    setAcceptor(nullptr);
    if (fd != -1) close(fd);
    pauseTimer.stop();
  }

  void FdListener::setAcceptor(IoAcceptor* a) {
    if (!a && !acceptor) return;
    if (!fdMgr) {
      fdMgr = FdManager::current();
      PLAT_ASSERT(fdMgr);
    }
    acceptor = a;
    fdMgr->registerHandler(this, a != nullptr);
    setAccepting(a != nullptr);
    if (!a) {
      fdMgr = nullptr;
      pauseTimer.stop();
    }
    if (fd >= 0) {
      try {
        setBlocking(fd, a == nullptr);
      } catch (plat::Exception&) {
      }
    }
  }

  void FdListener::setAccepting(bool on) {
    accepting = on;
    if (!fdMgr) return;
    fdMgr->setInterest(this, false, false, false, on, acceptor && addressChanged);
    // A connection may already be waiting, so one accept is tried on the next pass; accept returns
    // null if there is none.
    if (on) {
      fdMgr->readable.insert(this);
      fdMgr->wakeTimer.start(0);
    }
  }

  bool FdListener::setAddressChangedCallback(FdAddressChanged* cb) {
    // Needs an acceptor to be set first, since fdMgr is null until then.
    PLAT_ASSERT(fdMgr);
    addressChanged = cb;
    return fdMgr->setInterest(this, false, false, false, accepting, cb != nullptr);
  }

  void FdListener::processReadable() {
    if (!acceptor) return;
    Io* io = accept();
    if (!io) return;
    io->flags.insert("incoming");
    acceptor->ioConnected(io);
  }

  void FdListener::processPending() {
    if (addressChanged) addressChanged->addressChanged(this);
  }

  void FdListener::fdManagerDestroyed() {
    acceptor = nullptr;
    fdMgr = nullptr;
    pauseTimer.stop();
  }

  void FdListener::backOff() {
    setAccepting(false);
    pauseTimer.start(backOffMs);
  }

  bool FdListener::timerExpired(plat::Timer*) {
    setAccepting(acceptor != nullptr);
    return false;
  }

}
