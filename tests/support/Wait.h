#ifndef TESTS_SUPPORT_WAIT_H
#define TESTS_SUPPORT_WAIT_H

#include <chrono>
#include <functional>

namespace zortest {

// How long a test waits for an event before it gives up. A machine whose
// every core is busy with other work may take seconds to get there; a wait
// ends as soon as its event comes, so a passing test never waits this long.
constexpr std::chrono::milliseconds kEventDeadline{60000};

// Checks done, and until it holds or the deadline has passed runs step,
// one pass of whatever brings the event (a dispatcher's wait, a poll;
// without one, a sleep of a few milliseconds), and checks again. Whether
// done held.
bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step = {},
               std::chrono::milliseconds deadline = kEventDeadline);

} // namespace zortest

#endif
