/*
 * Waits with select until a descriptor is ready, the next timer is due or the caller's limit runs
 * out, then runs one dispatch pass. updateInterest keeps three waiter sets, which wait turns into
 * fresh fd_sets on each call.
 */
#include "lib1/io/FdSelectManager.h"

#include "lib1/io/FdHandler.h"
#include "lib1/plat/Exception.h"

#include <cerrno>

namespace {

  // FD_SET with a descriptor outside this range would write outside the fd_set.
  bool selectable(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

  void addAll(const io::FdManager::HandlerSet& waiters, fd_set* set, int* nfds) {
    for (io::FdHandler* h : waiters) {
      if (!selectable(h->fd)) continue;
      FD_SET(h->fd, set);
      // select takes the highest descriptor plus one: 3 and 7 give 8.
      if (h->fd >= *nfds) *nfds = h->fd + 1;
    }
  }

  void setMembership(io::FdManager::HandlerSet& set, io::FdHandler* h, bool member) {
    if (member)
      set.insert(h);
    else
      set.erase(h);
  }

}

namespace io {

  FdSelectManager::FdSelectManager(bool nested) : FdManager(nested) {}

  bool FdSelectManager::updateInterest(FdHandler* handler, bool read, bool write, bool except,
                                       bool accept, bool wantPending) {
    setMembership(readWaiters, handler, read || accept);
    setMembership(writeWaiters, handler, write);
    setMembership(exceptWaiters, handler, except);
    return !wantPending;
  }

  int FdSelectManager::msUntilNextTimer() { return timerManager.msUntilNext(); }

  int FdSelectManager::selectFds(int nfds, fd_set* r, fd_set* w, fd_set* e, struct timeval* tv) {
    return select(nfds, r, w, e, tv);
  }

  bool FdSelectManager::wait(int timeoutMs) {
    fd_set rfds, wfds, efds;
    FD_ZERO(&rfds);
    FD_ZERO(&wfds);
    FD_ZERO(&efds);
    int nfds = 0;
    addAll(readWaiters, &rfds, &nfds);
    addAll(writeWaiters, &wfds, &nfds);
    addAll(exceptWaiters, &efds, &nfds);

    int next = msUntilNextTimer();
    // A limit of 500 with a timer due in 200 waits 200. With neither a limit nor a timer the value
    // stays negative and select blocks without a time-out.
    if (next >= 0 && (timeoutMs < 0 || next < timeoutMs)) timeoutMs = next;
    // Taken before the increment below, which would spoil the comparison.
    bool timerLimited = next >= 0 && next == timeoutMs;

    // select may return just before the timer is due; one more millisecond
    // makes sure the timer has expired when it returns.
    if (timeoutMs > 0 && timeoutMs < 2147483647) timeoutMs++;
    struct timeval tv;
    struct timeval* tvp = nullptr;
    if (timeoutMs >= 0) {
      // For example, 2501 ms becomes 2 s and 501000 microseconds.
      tv.tv_sec = timeoutMs / 1000;
      tv.tv_usec = (timeoutMs % 1000) * 1000;
      tvp = &tv;
    }

    int count = selectFds(nfds, &rfds, &wfds, &efds, tvp);
    if (count < 0) {
      if (errno != EINTR) throw plat::SystemException("select", errno);
      // An interrupted wait finds no descriptors, but timers and marked handlers still get their
      // pass.
      FD_ZERO(&rfds);
      FD_ZERO(&wfds);
      FD_ZERO(&efds);
    }

    if (count > 0) {
      for (FdHandler* h : registered) {
        if (!selectable(h->fd)) continue;
        // Exceptional conditions are delivered as readable, as they have no phase of their own.
        if (FD_ISSET(h->fd, &rfds) || FD_ISSET(h->fd, &efds)) readable.insert(h);
        if (FD_ISSET(h->fd, &wfds)) writable.insert(h);
      }
    }

    dispatch();
    return timerLimited || count != 0;
  }

}
