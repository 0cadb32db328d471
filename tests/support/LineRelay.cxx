#include "tests/support/LineRelay.h"

#include "tests/support/Pacing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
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
// its first byte at start and has carried its last at end, at
// bytesPerSecond (0: no limit); the last of it was read from the server at
// lastRead.
struct Piece {
  std::string bytes;
  Clock::time_point start;
  Clock::time_point end;
  Clock::time_point lastRead;
  double bytesPerSecond = 0;
  size_t sent = 0;
};

// Less than this between two reads from the server is no pause: the
// bytes belong to one packet.
const auto kPause = std::chrono::milliseconds(1);

const char kFixture[] = "LineRelay";

// A packet handed over later than this is a loss of pace. Real paths
// jitter by a few milliseconds, which the viewer meets on every line; a
// timer's slack and a wake-up on a machine that keeps pace stay well under
// it; and a slow line (3 Mbit/s or less) takes over fifteen times as long
// over a packet.
const auto kPacketTolerance = std::chrono::milliseconds(5);

} // namespace

LineRelay::LineRelay(int serverPort, int kbps, int roundTripMs, int tickMs, size_t packetBytes)
  : serverPort_(serverPort), kbps_(0), roundTripMs_(roundTripMs), tickMs_(tickMs),
    packetBytes_(packetBytes), listener_(TestSocket::listenLoopback(0))
{
  if (kbps < 0 || roundTripMs < 0 || tickMs < 1)
    throw std::runtime_error("bad line for the relay");
  setKbps(kbps);
  port_ = listener_.port();
  if (pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  thread_ = std::thread([this] { run(); });
}

void LineRelay::setKbps(int kbps)
{
  if (kbps < 0)
    throw std::runtime_error("bad line rate for the relay");
  kbps_ = kbps;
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
  paceThisThread();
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
  const auto roundTrip = std::chrono::milliseconds(roundTripMs_);
  const auto tick = std::chrono::milliseconds(tickMs_);
  // Bursts go a tick apart: one late by less than a tick goes out with the
  // next, as with a relay of twice the tick; later, the bytes of several
  // ticks bunch together.
  const Clock::duration tolerance =
    packetBytes_ > 0 ? Clock::duration(kPacketTolerance) : std::max<Clock::duration>(kPacketTolerance, tick);
  std::deque<Piece> line;
  Clock::time_point lineFree = Clock::now();
  // Bursts go out on the ticks of this grid.
  const Clock::time_point ticks = lineFree;
  Clock::time_point nextTick = ticks + tick;
  // When the relay was last done writing: a side that does not read holds
  // the relay up as it would a line, which is no loss of pace.
  Clock::time_point doneWriting = lineFree;
  bool serverOpen = true;
  std::string buf(65536, '\0');
  // What has crossed goes to the client, its lead apart where asked.
  auto handOver = [&](const std::string& bytes, size_t piece) {
    size_t lead = std::min(leadWrite_.load(), bytes.size());
    bool ok = lead == 0 || client.writeAll(bytes.data(), lead);
    for (size_t at = lead; ok && at < bytes.size(); at += piece)
      ok = client.writeAll(bytes.data() + at, std::min(piece, bytes.size() - at));
    doneWriting = Clock::now();
    return ok;
  };
  auto lineTime = [](double n, double bytesPerSecond) {
    return bytesPerSecond == 0 ? Clock::duration::zero()
                               : std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / bytesPerSecond));
  };
  // The tick a byte that crossed at `crossed` is due to go out on.
  auto tickAfter = [&](Clock::time_point crossed) {
    auto since = std::max(crossed - ticks, Clock::duration::zero());
    return ticks + (since + tick - Clock::duration(1)) / tick * tick;
  };
  while (!stopping_ && (serverOpen || !line.empty())) {
    // Packets go out when their last byte has crossed, bursts every tick.
    Clock::time_point wake = nextTick;
    if (packetBytes_ > 0)
      wake = line.empty() ? Clock::now() + tick : line.front().end + roundTrip;
    Clock::duration wait = std::max(wake - Clock::now(), Clock::duration::zero());
    timespec timeout{static_cast<time_t>(wait / std::chrono::seconds(1)),
                     static_cast<long>((wait % std::chrono::seconds(1)) / std::chrono::nanoseconds(1))};
    pollfd fds[3] = {{client.fd(), POLLIN, 0}, {serverOpen ? server.fd() : -1, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (ppoll(fds, 3, &timeout, nullptr) < 0 && errno != EINTR)
      break;
    if (fds[2].revents)
      break;
    // Bytes that came while the relay should have been awake waited for
    // it since its wake-up was due (or it was done writing).
    const Clock::time_point woken = std::max(wake, doneWriting);
    // The client's messages go on at once: the whole round trip is on the
    // way back, as with the scripted server's own latency.
    if (fds[0].revents) {
      notePaceLostPast(kFixture, woken, tolerance);
      size_t n = client.readSome(&buf[0], buf.size());
      if (n == 0 || !server.writeAll(buf.data(), n))
        break;
      doneWriting = std::max(doneWriting, Clock::now());
    }
    if (fds[1].revents) {
      notePaceLostPast(kFixture, std::max(woken, lineFree), tolerance);
      size_t n = server.readSome(&buf[0], buf.size());
      Clock::time_point now = Clock::now();
      const double bytesPerSecond = kbps_ * 125.0;
      if (n == 0)
        serverOpen = false;
      for (size_t at = 0; at < n;) {
        size_t take = n - at;
        if (packetBytes_ > 0) {
          bool joins = !line.empty() && line.back().bytes.size() < packetBytes_ &&
                       now - line.back().lastRead < kPause;
          if (!joins)
            line.push_back({std::string(), std::max(now, lineFree), {}, {}, bytesPerSecond});
          take = std::min(take, packetBytes_ - line.back().bytes.size());
        } else {
          line.push_back({std::string(), std::max(now, lineFree), {}, {}, bytesPerSecond});
        }
        Piece& p = line.back();
        lineFree = std::max(now, lineFree) + lineTime(static_cast<double>(take), p.bytesPerSecond);
        p.bytes.append(buf, at, take);
        p.end = lineFree;
        p.lastRead = now;
        at += take;
      }
    }
    Clock::time_point now = Clock::now();
    if (packetBytes_ > 0) {
      bool ok = true;
      while (ok && !line.empty() && line.front().end + roundTrip <= now) {
        notePaceLostPast(kFixture, std::max(line.front().end + roundTrip, doneWriting), tolerance);
        ok = handOver(line.front().bytes, line.front().bytes.size());
        line.pop_front();
      }
      if (!ok)
        break;
      continue;
    }
    if (now < nextTick)
      continue;
    while (nextTick <= now)
      nextTick += tick;
    // One write of everything the line has carried by now; its first byte
    // was due on the tick after it crossed.
    std::string burst;
    Clock::time_point firstDue = now;
    while (!line.empty()) {
      Piece& p = line.front();
      double carriedFor = std::chrono::duration<double>(now - roundTrip - p.start).count();
      size_t carried = carriedFor < 0            ? 0
                       : p.bytesPerSecond == 0 ? p.bytes.size()
                                               : std::min(p.bytes.size(), static_cast<size_t>(carriedFor * p.bytesPerSecond));
      if (carried > p.sent) {
        if (burst.empty())
          firstDue = tickAfter(p.start + roundTrip + lineTime(static_cast<double>(p.sent + 1), p.bytesPerSecond));
        burst.append(p.bytes, p.sent, carried - p.sent);
        p.sent = carried;
      }
      if (p.sent < p.bytes.size())
        break;
      line.pop_front();
    }
    if (burst.empty())
      continue;
    notePaceLostPast(kFixture, std::max(firstDue, doneWriting), tolerance);
    if (!handOver(burst, burstPieces_ > 0 ? burstPieces_.load() : burst.size()))
      break;
  }
  client.shutdown();
  server.shutdown();
}

} // namespace zortest
