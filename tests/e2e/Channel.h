#ifndef TESTS_E2E_CHANNEL_H
#define TESTS_E2E_CHANNEL_H

#include "tests/e2e/Process.h"
#include "tests/support/MuiClient.h"

#include <memory>
#include <string>
#include <utility>
#include <sys/types.h>

// Defined by gtest, which goes before the X headers that define None.
namespace testing { class AssertionResult; }

namespace e2e {

  // The socket of the test-automation channel of the viewer process pid.
  std::string channelPath(pid_t pid);

  // A client of the viewer's channel, connected as the user the viewer runs
  // as (the channel closes every other user's connection unanswered),
  // tried again until the deadline; not connected when the socket never
  // came. Once connected, the channel
  // closing or leaving a command unanswered fails the test, showing the
  // viewer's output; a test that ends the viewer on purpose clears
  // onClosed first.
  std::unique_ptr<zortest::MuiClient> channelTo(Process& viewer);

  // The value of one line ("key value") of an element's state, "<none>"
  // when the state has no such line.
  std::string stateValue(zortest::MuiClient& channel, const std::string& element,
                         const std::string& key);
  // A line of two numbers ("pos 3,4", "size 70,24") as a pair; (-1, -1)
  // when the state has no such line.
  std::pair<int, int> statePair(zortest::MuiClient& channel, const std::string& element,
                                const std::string& key);
  // The address of the dialog's element whose name is leaf, or "".
  std::string findElement(zortest::MuiClient& channel, const std::string& dialog,
                          const std::string& leaf);

  // Waits until the viewer has taken (read and handled) everything the
  // server had sent it when called, and the server's answers to everything
  // the viewer had sent by then (requests it holds for its own clock
  // answered too): a test acts then on what the viewer knows, or checks
  // then what the answers in flight did. The viewer tells through its
  // channel how much of the server's stream it had read each time it had
  // handled all it read; the server tells through its signal what it had
  // pushed (ServerProcess::progress); any version, plain or framed. Fails
  // when there is no session or it ended meanwhile, or at the deadline.
  ::testing::AssertionResult caughtUp(zortest::MuiClient& channel, const ServerProcess& server);
  // A change that must leave the session going: held until the answers in
  // flight are taken (caughtUp), the session is still up, with the same
  // client of the server; the failure holds the server's record.
  ::testing::AssertionResult goesOn(zortest::MuiClient& channel, const ServerProcess& server);

}

#endif
