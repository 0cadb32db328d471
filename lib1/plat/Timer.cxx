/*
 * Arms a timer on the calling thread's manager and disarms it on the one holding it.
 */
#include "lib1/plat/Timer.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"

namespace plat {

  void Timer::start(int ms) {
    stop();
    TimerManager::current()->add(this, ms);
  }

  void Timer::stop() {
    if (manager) manager->remove(this);
  }

  int64_t Timer::ticksLeft() const { return due - monotonicTime(); }

}
