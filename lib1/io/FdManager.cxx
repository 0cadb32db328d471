/*
 * Dispatches timers and descriptor handlers for one thread. Handlers register, state their
 * interests and enter the ready sets when marked or found ready; dispatch then drains those sets
 * phase by phase. Managers on a thread nest: each remembers its predecessor and restores it on
 * destruction, so they must be destroyed in reverse order of creation.
 */
#include "lib1/io/FdManager.h"

#include "lib1/io/FdHandler.h"

#include <vector>

namespace {

  thread_local io::FdManager* threadManager = nullptr;

  // Takes the handlers of a ready set one at a time, so that a handler
  // that leaves the set during the phase is never called.
  template <class Call>
  void runPhase(io::FdManager::HandlerSet& ready, io::FdManager::HandlerSet& inDispatch, Call call) {
    // The swap leaves ready empty for new marks, so a handler that marks itself again for this
    // phase waits for the next pass instead of looping here.
    inDispatch.swap(ready);
    ready.clear();
    while (!inDispatch.empty()) {
      io::FdHandler* h = *inDispatch.begin();
      inDispatch.erase(inDispatch.begin());
      call(h);
    }
  }

}

namespace io {

  FdManager::FdManager(bool nested)
    : wakeTimer(this), timerManager(nested), previous(threadManager) {
    threadManager = this;
  }

  FdManager::~FdManager() {
    // Works on a copy because fdManagerDestroyed may unregister handlers. The count check skips
    // those already gone, whose pointers may dangle.
    std::vector<FdHandler*> left(registered.begin(), registered.end());
    for (FdHandler* h : left) {
      if (registered.count(h)) h->fdManagerDestroyed();
    }
    threadManager = previous;
    wakeTimer.stop();
  }

  FdManager* FdManager::current() { return threadManager; }

  void FdManager::registerHandler(FdHandler* handler, bool add) {
    if (add) {
      registered.insert(handler);
      return;
    }
    // An unregistered handler waits for nothing any more.
    if (registered.erase(handler)) updateInterest(handler, false, false, false, false, false);
    readable.erase(handler);
    writable.erase(handler);
    pending.erase(handler);
    readableInDispatch.erase(handler);
    writableInDispatch.erase(handler);
    pendingInDispatch.erase(handler);
  }

  bool FdManager::setInterest(FdHandler* handler, bool read, bool write, bool except,
                              bool accept, bool wantPending) {
    // Withdrawn interest also cancels readiness already recorded. Read, accept and except share
    // the readable set, so it is left only when all three are off.
    if (!read && !accept && !except) {
      readable.erase(handler);
      readableInDispatch.erase(handler);
    }
    if (!write) {
      writable.erase(handler);
      writableInDispatch.erase(handler);
    }
    if (!wantPending) {
      pending.erase(handler);
      pendingInDispatch.erase(handler);
    }
    return updateInterest(handler, read, write, except, accept, wantPending);
  }

  void FdManager::markReadable(FdHandler* handler) {
    readable.insert(handler);
    wakeTimer.start(0);
  }

  void FdManager::markWritable(FdHandler* handler) {
    writable.insert(handler);
    wakeTimer.start(0);
  }

  bool FdManager::timerExpired(plat::Timer*) { return false; }

  bool FdManager::updateInterest(FdHandler*, bool, bool, bool, bool, bool wantPending) {
    // False refuses the request: this dispatcher has no source of pending events.
    return !wantPending;
  }

  void FdManager::dispatch() {
    timerManager.processTimers();
    runPhase(pending, pendingInDispatch, [](FdHandler* h) { h->processPending(); });
    runPhase(readable, readableInDispatch, [](FdHandler* h) { h->processReadable(); });
    runPhase(writable, writableInDispatch, [](FdHandler* h) { h->processWritable(); });
  }

}
