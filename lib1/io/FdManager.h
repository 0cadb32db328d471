#ifndef LIB1_IO_FDMANAGER_H
#define LIB1_IO_FDMANAGER_H

#include "lib1/plat/Timer.h"
#include "lib1/plat/TimerManager.h"

#include <set>

namespace io {

  class FdHandler;

  // The calling thread's dispatcher of descriptor handlers and timers. A
  // pass runs the due timers, then the pending, readable and writable
  // handlers; a handler dropped during a pass is not called later in it.
  class FdManager : public plat::Timer::Callback {
  public:
    typedef std::set<FdHandler*> HandlerSet;

    explicit FdManager(bool nested = false);
    ~FdManager() override;
    FdManager(const FdManager&) = delete;
    FdManager& operator=(const FdManager&) = delete;

    // The calling thread's newest dispatcher, or null.
    static FdManager* current();

    void registerHandler(FdHandler* handler, bool add);
    // Records what to wait for; adds nothing to a ready set.
    bool setInterest(FdHandler* handler, bool read, bool write, bool except, bool accept,
                     bool pending);

    // Serves a handler on the next pass without waiting for its
    // descriptor: the wake timer makes the next wait return at once.
    void markReadable(FdHandler* handler);
    void markWritable(FdHandler* handler);

    bool timerExpired(plat::Timer* timer) override;
    virtual bool updateInterest(FdHandler* handler, bool read, bool write, bool except,
                                bool accept, bool pending);
    // Told each descriptor a listener has just accepted.
    virtual void fdAccepted(int) {}

    // Open to the classes built on the dispatcher, which may put their
    // handler into a ready set and start the wake timer with 0 ms.
    HandlerSet readable;
    HandlerSet writable;
    plat::Timer wakeTimer;

  protected:
    void dispatch();

    HandlerSet registered;
    HandlerSet pending;
    HandlerSet readableInDispatch;
    HandlerSet writableInDispatch;
    HandlerSet pendingInDispatch;
    plat::TimerManager timerManager;

  private:
    FdManager* previous;
  };

}

#endif
