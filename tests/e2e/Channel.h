#ifndef TESTS_E2E_CHANNEL_H
#define TESTS_E2E_CHANNEL_H

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"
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
  // Where the element at the address (a dialog's name and an element's
  // path) lies in its dialog's window: the positions of the path's
  // prefixes add up.
  zortest::Rect placeOf(zortest::MuiClient& channel, const std::string& address);
  // The address of the dialog's element whose name is leaf, or "".
  std::string findElement(zortest::MuiClient& channel, const std::string& dialog,
                          const std::string& leaf);

  // zortest::caughtUp and zortest::goesOn (tests/support/CaughtUp.h)
  // between the viewer, through its channel, and the server, through its
  // signal (ServerProcess::progress); goesOn's failure holds the server's
  // record.
  ::testing::AssertionResult caughtUp(zortest::MuiClient& channel, const ServerProcess& server);
  ::testing::AssertionResult goesOn(zortest::MuiClient& channel, const ServerProcess& server);

}

#endif
