#ifndef TESTS_SUPPORT_TCPLINE_H
#define TESTS_SUPPORT_TCPLINE_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace zortest {

class LoopbackTunnel;

// A line that carries real TCP connections end to end, so that the
// server's initial window, slow start and restart after idle are the
// kernel's own: the server side lives in a network namespace of its own,
// joined to the test's by two tun devices, and a thread moves each packet
// across after the line's rate and half its round trip. The server's side
// runs reno, the kernel's loss-based congestion control (a pacing one
// spreads the first flight and hides the initial window); everything else
// stays at the kernel's defaults. The thread runs ahead of ordinary work
// where it may, and notes (see Pacing.h) each packet it hands over or
// takes in later than the line's own steps allow.
//
// Nothing is ever named, so nothing outlives the process, however it ends:
// the devices go with their descriptors and the namespace with the last
// reference to it. Needs root (CI runs tests as root); see available().
//
//   zortest::TcpLine line({2000, 50});
//   line.inServerNamespace([&] { server = std::make_unique<ScriptedServer>(config); });
//   ... connect to line.clientAddress(), port line.clientPort(server->port()) ...
class TcpLine {
public:
  static constexpr int kMtu = 1500;

  struct Config {
    // Each way: the rate (0: no limit), each packet taking its size in
    // time on the line, in order.
    int kbps = 0;
    // Half of it each way.
    int roundTripMs = 0;
    // Above 0, a token bucket: this many bytes (at least a packet) pass
    // at once, and the bucket fills again at kbps.
    size_t bucketBytes = 0;
    // Above 0, as a line that hands over in bursts: packets that have
    // crossed leave only on these tick boundaries.
    int tickMs = 0;
    // Packets waiting for the line beyond this many bytes are dropped, as a
    // router's queue does (0: the larger of 64 KB and two bandwidth-delay
    // products).
    size_t queueBytes = 0;
    // The client reaches the server through a tunnel on 127.0.0.1 that
    // copies each direction's bytes across the line as they come: the
    // client's own socket then has a loopback round trip, while the
    // answers to what it sends take the line's.
    bool tunnel = false;
    // How the tunnel, where there is one, is put aside after each thing
    // the client sends, writes the server's bytes on, whether it leaves
    // Nagle's algorithm on toward the client and whether it delivers the
    // server's bytes in lumps as an SSH forward does (see
    // LoopbackTunnel::Stall).
    int tunnelStallMs = 0;
    size_t tunnelPieceBytes = 0;
    bool tunnelNagle = false;
    size_t tunnelLumpBytes = 0;
  };

  // Whether lines can be made here; why not when they cannot (no root, no
  // tun device, no network namespaces). Tests without one skip.
  static bool available(std::string* why);

  // Throws std::runtime_error.
  explicit TcpLine(Config config);
  ~TcpLine();
  TcpLine(const TcpLine&) = delete;
  TcpLine& operator=(const TcpLine&) = delete;

  // The address the server listens on, in its namespace.
  const std::string& serverAddress() const { return serverAddress_; }
  // Runs fn on the calling thread inside the server's namespace: sockets
  // made there (a listener, the scripted server's, a forked program's)
  // stay there. Throws what fn throws, or std::runtime_error.
  void inServerNamespace(const std::function<void()>& fn) const;
  // Where the client connects to reach a server on serverPort: the
  // server's address across the line or, with a tunnel, the tunnel's.
  std::string clientAddress() const;
  int clientPort(int serverPort);

  // The rate each way from now on (0: no limit); packets already waiting
  // keep their times. dropBucket: no token bucket from now on, a plain line.
  void setKbps(int kbps, bool dropBucket = false);

private:
  void forward();

  const Config config_;
  std::atomic<int> kbps_;
  std::atomic<bool> bucket_;
  std::string clientAddress_;
  std::string serverAddress_;
  int serverNamespace_ = -1;
  int clientTun_ = -1;
  int serverTun_ = -1;
  int stop_ = -1;
  std::thread forwarder_;
  // By the server port each leads to.
  std::map<int, std::unique_ptr<LoopbackTunnel>> tunnels_;
};

} // namespace zortest

#endif
