#ifndef TESTS_SUPPORT_LINERELAY_H
#define TESTS_SUPPORT_LINERELAY_H

#include "tests/support/TestSocket.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace zortest {

// An application-level relay on 127.0.0.1 (an SSH tunnel's or a proxy's
// near end): each client it accepts, one after another, is passed on to a
// server on 127.0.0.1, and what the server sends comes to the client as
// over a line of the given rate and round trip, handed over in bursts:
// every tick whatever the line has carried by then goes out in one write.
// As a tunnel that checks each packet before writing it out, it instead
// gathers the server's bytes into packets of up to packetBytes, cut where
// the server paused, and writes each at once when its last byte has
// crossed the line. The client's bytes go to the server at once. The
// client's socket sees only loopback, whatever the line. Its thread runs
// ahead of ordinary work where the process may, and notes in the ledger of
// Pacing.h each time it hands bytes over later than the line would.
class LineRelay {
public:
  static constexpr size_t kTunnelPacket = 32768;

  // kbps 0: no limit of rate; packetBytes 0: bursts every tick. Throws
  // std::runtime_error.
  LineRelay(int serverPort, int kbps, int roundTripMs, int tickMs = 10, size_t packetBytes = 0);
  ~LineRelay();
  LineRelay(const LineRelay&) = delete;
  LineRelay& operator=(const LineRelay&) = delete;

  int port() const { return port_; }
  // The line's rate from now on (0: no limit): what the server sends
  // later crosses at it, what is already on the line as before.
  void setKbps(int kbps);
  // Each burst from now on goes out in writes of at most bytes (0, the
  // default: one write), as a relay that copies through a small buffer
  // does: its pieces arrive back to back, however long the line took.
  void setBurstPieces(size_t bytes) { burstPieces_ = bytes; }
  // Each burst or packet from now on goes out with its first bytes (0,
  // the default: none) in a write of their own and the rest straight after,
  // as a tunnel that writes a message's header apart from its body does:
  // the two arrive a hair apart, however long the line took over both.
  void setLeadWrite(size_t bytes) { leadWrite_ = bytes; }

private:
  void run();
  void relay(TestSocket& client);

  const int serverPort_;
  std::atomic<int> kbps_;
  std::atomic<size_t> burstPieces_{0};
  std::atomic<size_t> leadWrite_{0};
  const int roundTripMs_;
  const int tickMs_;
  const size_t packetBytes_;
  TestSocket listener_;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

} // namespace zortest

#endif
