#ifndef TESTS_E2E_CHANNEL_H
#define TESTS_E2E_CHANNEL_H

#include "tests/support/MuiClient.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace e2e {

  // The socket of the test-automation channel of the viewer process pid.
  std::string channelPath(pid_t pid);

  // A client of that channel, connected as the user the viewer runs as
  // (the channel closes every other user's connection unanswered); not
  // connected when the socket is not there.
  std::unique_ptr<zortest::MuiClient> channelTo(pid_t pid);

  // The value of one line ("key value") of an element's state, "<none>"
  // when the state has no such line.
  std::string stateValue(zortest::MuiClient& channel, const std::string& element,
                         const std::string& key);

}

#endif
