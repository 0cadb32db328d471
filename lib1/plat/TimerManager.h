#ifndef LIB1_PLAT_TIMERMANAGER_H
#define LIB1_PLAT_TIMERMANAGER_H

#include "lib1/plat/Timer.h"

#include <cstdint>
#include <list>

namespace plat {

  // The timers of one thread, kept in due order. Each thread has at most one
  // current manager; a nested one (a modal loop's) hides the outer one until
  // it is destroyed. Nothing here is locked: timers belong to their thread.
  class TimerManager {
  public:
    explicit TimerManager(bool nested = false);
    virtual ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    // The calling thread's manager; a thread without one is a fatal check.
    static TimerManager* current();

    void add(Timer* timer, int ms);
    void remove(Timer* timer);

    // Milliseconds until the earliest timer is due (rounded up, 0 when
    // due), or -1 when no timer runs. The time read is handed out when asked.
    int msUntilNext(int64_t* nowOut = nullptr);

    // Fires every due timer. Returns 0 when it fired anything, else what
    // msUntilNext returned. Timers started by callbacks, also with 0 ms,
    // fire in a later run. When a callback throws, the timers of this run
    // that had not fired yet stay armed for the next run.
    int processTimers();

  private:
    void insert(Timer* timer);

    TimerManager* previous;
    std::list<Timer*> timers;
    std::list<Timer*> firing;
  };

}

#endif
