#ifndef TESTS_SUPPORT_LOOPBACKPORT_H
#define TESTS_SUPPORT_LOOPBACKPORT_H

#include <string>

namespace zortest {

// A free loopback port taken by the test. Listening, it accepts connections
// into its backlog and never answers, and nobody else can listen on it;
// not listening, it is free again, so a connection to it is refused.
class LoopbackPort {
public:
  explicit LoopbackPort(bool listening = true);
  ~LoopbackPort();
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  // The address as the viewer's command line takes it.
  std::string address() const { return "127.0.0.1::" + port; }

  int fd = -1;
  std::string port;
};

} // namespace zortest

#endif
