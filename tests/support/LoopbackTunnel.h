#ifndef TESTS_SUPPORT_LOOPBACKTUNNEL_H
#define TESTS_SUPPORT_LOOPBACKTUNNEL_H

#include "tests/support/TestSocket.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace zortest {

// A tunnel's near end on 127.0.0.1 (an SSH forward's): each client it
// accepts is passed on to a server elsewhere, and each direction's bytes
// are copied as they come, a whole read in one write. The client's socket
// sees only loopback; the answers to what it sends take the path's round
// trip.
class LoopbackTunnel {
public:
  // Throws std::runtime_error.
  LoopbackTunnel(std::string serverAddress, int serverPort);
  ~LoopbackTunnel();
  LoopbackTunnel(const LoopbackTunnel&) = delete;
  LoopbackTunnel& operator=(const LoopbackTunnel&) = delete;

  int port() const { return port_; }

private:
  void accept();
  void carry(TestSocket client);

  const std::string serverAddress_;
  const int serverPort_;
  TestSocket listener_;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::list<std::thread> carriers_;
  std::thread acceptor_;
};

} // namespace zortest

#endif
