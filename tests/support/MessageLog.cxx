/*
 * Keeps client messages in a list under a mutex and lets threads sleep until the list, or a
 * condition of their own, satisfies them. Predicates and conditions run with that mutex held, so
 * they must not call back into the log: the mutex is not recursive.
 */
#include "tests/support/MessageLog.h"

namespace zortest {

Predicate is(ClientMessage::Kind kind)
{
  return [kind](const ClientMessage& m) { return m.kind == kind; };
}

void MessageLog::add(ClientMessage m)
{
  // Runs before the lock is taken, so the hook may itself query the log, which does not hold this
  // message yet.
  if (hook_)
    hook_(m);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(m));
  }
  changed_.notify_all();
}

std::vector<ClientMessage> MessageLog::all() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

size_t MessageLog::count(const Predicate& match) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const ClientMessage& m : records_)
    n += match(m) ? 1 : 0;
  return n;
}

std::optional<ClientMessage> MessageLog::waitFor(const Predicate& match, Timeout timeout) const
{
  std::vector<ClientMessage> found = waitForCount(match, 1, timeout);
  if (found.empty())
    return std::nullopt;
  return found.front();
}

std::vector<ClientMessage> MessageLog::waitForCount(const Predicate& match, size_t n,
                                                    Timeout timeout) const
{
  std::vector<ClientMessage> found;
  // Starts afresh on each wake-up, so no record is collected twice. At the timeout wait_for runs
  // it a last time, leaving the matches so far in found.
  auto collect = [&] {
    found.clear();
    for (const ClientMessage& m : records_)
      if (found.size() < n && match(m))
        found.push_back(m);
    return found.size() >= n;
  };
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout, collect);
  return found;
}

bool MessageLog::waitUntil(const std::function<bool()>& condition, Timeout timeout) const
{
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, condition);
}

void MessageLog::notify()
{
  // Taking the lock orders the change before a waiter's next check.
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

} // namespace zortest
