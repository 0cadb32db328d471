/*
 * Polls a condition against a steady-clock deadline, testing it before the clock so that an event
 * brought by the last step still counts.
 */
#include "tests/support/Wait.h"

#include <thread>

namespace zortest {

bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds deadline)
{
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    if (step)
      step();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace zortest
