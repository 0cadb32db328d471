#ifndef LIB1_IO_FDSELECTMANAGER_H
#define LIB1_IO_FDSELECTMANAGER_H

#include "lib1/io/FdManager.h"

#include <sys/select.h>

namespace io {

  // The dispatcher that waits with select(). Descriptors above 1023 are
  // never watched; their handlers run only when something marks them.
  class FdSelectManager : public FdManager {
  public:
    explicit FdSelectManager(bool nested = false);

    bool updateInterest(FdHandler* handler, bool read, bool write, bool except, bool accept,
                        bool pending) override;

    // One wait and one pass; timeoutMs < 0 means no limit of its own. True
    // when a timer limited the wait, or select found something or was
    // interrupted.
    bool wait(int timeoutMs);

  protected:
    // Seams for tests of the computed time-out.
    virtual int msUntilNextTimer();
    virtual int selectFds(int nfds, fd_set* r, fd_set* w, fd_set* e, struct timeval* tv);

  private:
    HandlerSet readWaiters;
    HandlerSet writeWaiters;
    HandlerSet exceptWaiters;
  };

}

#endif
