#ifndef LIB1_IO_FDLISTENER_H
#define LIB1_IO_FDLISTENER_H

#include "lib1/io/FdHandler.h"
#include "lib1/io/Listener.h"
#include "lib1/plat/Timer.h"

namespace io {

  class FdManager;
  class Io;

  // Delivers the connections of a listening descriptor, served by the
  // dispatcher of the thread that first set an acceptor. Each accepted
  // connection carries the flag "incoming".
  class FdListener : public Listener, public plat::Timer::Callback, public FdHandler {
  public:
    explicit FdListener(int fd);
    ~FdListener() override;
    FdListener(const FdListener&) = delete;
    FdListener& operator=(const FdListener&) = delete;

    void setAcceptor(IoAcceptor* acceptor) override;
    // The dispatcher's answer; the select-based one never reports changes.
    bool setAddressChangedCallback(FdAddressChanged* callback);

    // A new connection, or null when none can be taken now.
    virtual Io* accept() = 0;

    void processReadable() override;
    void processPending() override;
    void fdManagerDestroyed() override;
    bool timerExpired(plat::Timer* timer) override;

    IoAcceptor* getAcceptor() const { return acceptor; }
    bool isAccepting() const { return accepting; }

  protected:
    // Out of descriptors: stops accepting for a moment, while the kernel
    // keeps the pending connections in its backlog.
    void backOff();
    void setAccepting(bool on);

    FdManager* fdMgr = nullptr;

  private:
    IoAcceptor* acceptor = nullptr;
    FdAddressChanged* addressChanged = nullptr;
    bool accepting = true;
    plat::Timer pauseTimer;
  };

}

#endif
