#ifndef TESTS_SUPPORT_MESSAGELOG_H
#define TESTS_SUPPORT_MESSAGELOG_H

#include "tests/support/ClientMessage.h"
#include "tests/support/Wait.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace zortest {

using Predicate = std::function<bool(const ClientMessage&)>;
using Timeout = std::chrono::milliseconds;
constexpr Timeout kDefaultTimeout = kEventDeadline;

// Matches a record by kind, for waitFor(is(Kind::KeyEvent)).
Predicate is(ClientMessage::Kind kind);

// The records of everything clients sent, in arrival order, with waits that
// wake as soon as a matching record arrives.
class MessageLog {
public:
  explicit MessageLog(std::function<void(const ClientMessage&)> hook = {}) : hook_(std::move(hook)) {}

  void add(ClientMessage m);
  std::vector<ClientMessage> all() const;
  size_t count(const Predicate& match) const;

  // The first matching record, waiting for it up to the timeout.
  std::optional<ClientMessage> waitFor(const Predicate& match, Timeout timeout) const;
  // The first n matching records; fewer when the timeout passed first.
  std::vector<ClientMessage> waitForCount(const Predicate& match, size_t n, Timeout timeout) const;
  // Waits until the condition holds; it is checked again on every record
  // and on every notify().
  bool waitUntil(const std::function<bool()>& condition, Timeout timeout) const;
  void notify();

private:
  std::function<void(const ClientMessage&)> hook_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ClientMessage> records_;
};

} // namespace zortest

#endif
