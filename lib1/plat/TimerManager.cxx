/*
 * Keeps one thread's timers sorted by due time and calls back those that are due. Each manager
 * remembers the one it replaced, and a thread-local pointer names the innermost. processTimers
 * moves the due timers to firing before it calls any, so whatever a callback arms waits for a
 * later run. A timer's manager field says whether it is armed and is cleared before its callback.
 */
#include "lib1/plat/TimerManager.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"

#include <algorithm>
#include <climits>

namespace {

  plat::LogWriter vlog("TimerManager");

  thread_local plat::TimerManager* thrInst = nullptr;

}

namespace plat {

  TimerManager::TimerManager(bool nested) : previous(thrInst) {
    PLAT_ASSERT(nested || !thrInst);
    thrInst = this;
  }

  TimerManager::~TimerManager() {
    // Cleared so that a later Timer::stop does not reach into a destroyed manager.
    for (Timer* t : timers) t->manager = nullptr;
    for (Timer* t : firing) t->manager = nullptr;
    timers.clear();
    firing.clear();
    PLAT_ASSERT(thrInst == this);
    thrInst = previous;
  }

  TimerManager* TimerManager::current() {
    PLAT_ASSERT(thrInst);
    return thrInst;
  }

  void TimerManager::insert(Timer* timer) {
    // A timer goes behind those with the same due time, so equal ones fire in the order they were
    // armed.
    auto pos = std::find_if(timers.begin(), timers.end(),
                            [timer](const Timer* t) { return t->due > timer->due; });
    timers.insert(pos, timer);
  }

  void TimerManager::add(Timer* timer, int ms) {
    int64_t t = monotonicTime();
    timer->interval = ms;
    timer->due = t + int64_t(ms) * ticksPerMs;
    timer->manager = this;
    insert(timer);
  }

  void TimerManager::remove(Timer* timer) {
    timers.remove(timer);
    // During a run a due timer may still wait in firing; removing it there lets one callback stop
    // another's timer in time.
    firing.remove(timer);
    timer->manager = nullptr;
  }

  int TimerManager::msUntilNext(int64_t* nowOut) {
    if (timers.empty()) return -1;
    int64_t t = monotonicTime();
    if (nowOut) *nowOut = t;
    // One tick ahead gives 10000 / 10000 = 1, so 0 means really due, which processTimers relies
    // on.
    int64_t ms = (timers.front()->due - t + (ticksPerMs - 1)) / ticksPerMs;
    if (ms > INT_MAX) ms = INT_MAX;
    if (ms < 0) ms = 0;
    return static_cast<int>(ms);
  }

  int TimerManager::processTimers() {
    int64_t t;
    int r = msUntilNext(&t);
    if (r != 0) return r;

    firing.clear();
    while (!timers.empty() && timers.front()->due <= t) {
      firing.push_back(timers.front());
      timers.pop_front();
    }

    try {
      while (!firing.empty()) {
        Timer* timer = firing.front();
        firing.pop_front();
        timer->manager = nullptr;
        if (!timer->callback) continue;
        // A non-null manager here means the callback armed the timer itself, and that setting
        // stands. The timer is read again after true, so a callback that destroys it must return
        // false.
        if (timer->callback->timerExpired(timer) && !timer->manager) {
          int64_t later = monotonicTime();
          int64_t period = int64_t(timer->interval) * ticksPerMs;
          // Counting from the old due time avoids drift: due at 1000 ms with interval 100, a
          // callback done at 1030 gives 1100. One done at 1250 has missed that, so the next is
          // 1350.
          timer->due += period;
          if (later >= timer->due) timer->due = later + period;
          timer->manager = this;
          insert(timer);
        }
      }
    } catch (...) {
      // The unfired timers are still armed (their manager field is set) and
      // were due before anything armed during this run, so they go back in
      // front of timers with equal due times; walking backwards keeps their
      // own order.
      for (auto it = firing.rbegin(); it != firing.rend(); ++it) {
        Timer* timer = *it;
        auto pos = std::find_if(timers.begin(), timers.end(),
                                [timer](const Timer* x) { return x->due >= timer->due; });
        timers.insert(pos, timer);
      }
      vlog.debug("a timer callback threw; %zu due timers kept for the next run", firing.size());
      firing.clear();
      throw;
    }
    return 0;
  }

}
