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
  // As a tunnel on a busy machine: after passing on what the client sent,
  // it is put aside for stallMs (0: never) before carrying the server's
  // bytes on, then writes what it holds in pieces of at most pieceBytes
  // (0: a whole read in one write), as a relay copying through a small
  // buffer does. With nagle, the client's side leaves Nagle's algorithm
  // on, as a plain relay does: after one small segment the kernel holds
  // what follows until the client acknowledges it, a delayed
  // acknowledgement's wait later, and then sends it in one lump.
  struct Stall {
    int stallMs;
    size_t pieceBytes;
    bool nagle;
  };

  // Throws std::runtime_error.
  LoopbackTunnel(std::string serverAddress, int serverPort, Stall stall = {0, 0, false});
  ~LoopbackTunnel();
  LoopbackTunnel(const LoopbackTunnel&) = delete;
  LoopbackTunnel& operator=(const LoopbackTunnel&) = delete;

  int port() const { return port_; }

private:
  void accept();
  void carry(TestSocket client);

  const std::string serverAddress_;
  const int serverPort_;
  const Stall stall_;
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
