#include "tests/support/LineRelay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace zortest {

namespace {

using Clock = std::chrono::steady_clock;

// What the server sent, on its way over the line: the line began carrying
// its first byte at start.
struct Piece {
  std::string bytes;
  Clock::time_point start;
  size_t sent = 0;
};

} // namespace

LineRelay::LineRelay(int serverPort, int kbps, int roundTripMs, int tickMs)
  : serverPort_(serverPort), kbps_(kbps), roundTripMs_(roundTripMs), tickMs_(tickMs),
    listener_(TestSocket::listenLoopback(0))
{
  if (kbps < 0 || roundTripMs < 0 || tickMs < 1)
    throw std::runtime_error("bad line for the relay");
  port_ = listener_.port();
  if (pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  thread_ = std::thread([this] { run(); });
}

LineRelay::~LineRelay()
{
  stopping_ = true;
  (void)!write(wake_[1], "x", 1);
  thread_.join();
  close(wake_[0]);
  close(wake_[1]);
}

void LineRelay::run()
{
  while (!stopping_) {
    TestSocket client;
    try {
      client = listener_.accept(wake_[0]);
    } catch (const std::exception&) {
      return;
    }
    if (!client.valid())
      return;
    relay(client);
  }
}

void LineRelay::relay(TestSocket& client)
{
  TestSocket server;
  try {
    server = TestSocket::connectLoopback(serverPort_);
  } catch (const std::runtime_error&) {
    client.shutdown();
    return;
  }
  const double bytesPerSecond = kbps_ * 125.0;
  const auto roundTrip = std::chrono::milliseconds(roundTripMs_);
  const auto tick = std::chrono::milliseconds(tickMs_);
  std::deque<Piece> line;
  Clock::time_point lineFree = Clock::now();
  Clock::time_point nextTick = lineFree + tick;
  bool serverOpen = true;
  std::string buf(65536, '\0');
  while (!stopping_ && (serverOpen || !line.empty())) {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
    pollfd fds[3] = {{client.fd(), POLLIN, 0}, {serverOpen ? server.fd() : -1, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(std::max<long long>(wait + 1, 0))) < 0 && errno != EINTR)
      break;
    if (fds[2].revents)
      break;
    // The client's messages go on at once: the whole round trip is on the
    // way back, as with the scripted server's own latency.
    if (fds[0].revents) {
      size_t n = client.readSome(&buf[0], buf.size());
      if (n == 0 || !server.writeAll(buf.data(), n))
        break;
    }
    if (fds[1].revents) {
      size_t n = server.readSome(&buf[0], buf.size());
      if (n == 0) {
        serverOpen = false;
      } else {
        Clock::time_point start = std::max(Clock::now(), lineFree);
        if (kbps_ > 0)
          lineFree = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(n / bytesPerSecond));
        line.push_back({buf.substr(0, n), start});
      }
    }
    Clock::time_point now = Clock::now();
    if (now < nextTick)
      continue;
    while (nextTick <= now)
      nextTick += tick;
    // One write of everything the line has carried by now.
    std::string burst;
    while (!line.empty()) {
      Piece& p = line.front();
      double carriedFor = std::chrono::duration<double>(now - roundTrip - p.start).count();
      size_t carried = carriedFor < 0 ? 0
                       : kbps_ == 0  ? p.bytes.size()
                                     : std::min(p.bytes.size(), static_cast<size_t>(carriedFor * bytesPerSecond));
      if (carried > p.sent) {
        burst.append(p.bytes, p.sent, carried - p.sent);
        p.sent = carried;
      }
      if (p.sent < p.bytes.size())
        break;
      line.pop_front();
    }
    if (!burst.empty() && !client.writeAll(burst.data(), burst.size()))
      break;
  }
  client.shutdown();
  server.shutdown();
}

} // namespace zortest
