#ifndef TESTS_SUPPORT_LOOPBACKTUNNEL_H
#define TESTS_SUPPORT_LOOPBACKTUNNEL_H

#include "tests/support/TestSocket.h"

#include <atomic>
#include <functional>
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
  // acknowledgement's wait later, and then sends it in one lump. With
  // lumpBytes, as an SSH forward: a far end beside the server reads what
  // the server wrote, at most lumpBytes at a time, and sends each read
  // across as one framed packet, which the near end writes on whole once
  // all of it has come: the client meets the server's bytes in lumps of
  // lumpBytes, a lump's time on the line apart, and small answers at once.
  struct Stall {
    int stallMs;
    size_t pieceBytes;
    bool nagle;
    size_t lumpBytes;
  };
  // Runs a function inside the server's network namespace (see
  // TcpLine::inServerNamespace), where a tunnel with lumps keeps its far
  // end.
  typedef std::function<void(const std::function<void()>&)> AtFarEnd;

  // Throws std::runtime_error.
  LoopbackTunnel(std::string serverAddress, int serverPort, Stall stall = {0, 0, false, 0},
                 AtFarEnd atFarEnd = {});
  ~LoopbackTunnel();
  LoopbackTunnel(const LoopbackTunnel&) = delete;
  LoopbackTunnel& operator=(const LoopbackTunnel&) = delete;

  int port() const { return port_; }

private:
  void accept(TestSocket& listener, bool farEnd);
  void carry(TestSocket client);
  void carryFarEnd(TestSocket line);

  const std::string serverAddress_;
  const int serverPort_;
  const Stall stall_;
  const AtFarEnd atFarEnd_;
  TestSocket listener_;
  int port_ = 0;
  TestSocket farListener_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::list<std::thread> carriers_;
  std::thread acceptor_;
  std::thread farAcceptor_;
};

} // namespace zortest

#endif
