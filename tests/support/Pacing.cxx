#include "tests/support/Pacing.h"

#include <mutex>
#include <pthread.h>
#include <sched.h>

namespace zortest {

namespace {

std::mutex lock;
PaceLosses losses;

} // namespace

void notePaceLost(const char* fixture, std::chrono::microseconds late)
{
  std::lock_guard<std::mutex> hold(lock);
  losses.count++;
  if (late > losses.worst) {
    losses.worst = late;
    losses.fixture = fixture;
  }
}

PaceLosses paceLosses()
{
  std::lock_guard<std::mutex> hold(lock);
  return losses;
}

void paceThisThread()
{
  sched_param param{};
  param.sched_priority = 1;
  (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

} // namespace zortest
