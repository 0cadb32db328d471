#include "tests/support/LineRelay.h"

#include "tests/support/BusyLoops.h"
#include "tests/support/Pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zortest;

namespace {

// A connection through the relay: the client's end and the server's.
struct Relayed {
  Relayed(int kbps, int roundTripMs, size_t packetBytes = 0)
    : relay(listener.port(), kbps, roundTripMs, 10, packetBytes),
      client(TestSocket::connectLoopback(relay.port()))
  {
    int never[2];
    if (pipe(never) != 0)
      throw std::runtime_error("pipe");
    server = listener.accept(never[0]);
    close(never[0]);
    close(never[1]);
  }
  TestSocket listener = TestSocket::listenLoopback(0);
  LineRelay relay;
  TestSocket client;
  TestSocket server;
};

// Bytes that differ from their neighbours, so that a lost or repeated run shows.
std::string patterned(size_t size)
{
  std::string bytes(size, '\0');
  for (size_t i = 0; i < bytes.size(); i++)
    bytes[i] = static_cast<char>(i * 7);
  return bytes;
}

long long msSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// What the server sends comes a round trip late, at about the line's rate,
// in a few bursts whole; what the client sends passes at once.
TEST(LineRelay, CarriesTheServersBytesLateAtTheRateInBursts)
{
  Relayed line(8000, 40);
  TestSocket& client = line.client;
  TestSocket& server = line.server;
  ASSERT_TRUE(server.valid());

  ASSERT_TRUE(client.writeAll("ping", 4));
  char got[4];
  ASSERT_TRUE(server.readExact(got, 4));
  EXPECT_EQ("ping", std::string(got, 4));

  // 30000 bytes at 1000 bytes a millisecond: 30 ms of line.
  std::string sent = patterned(30000);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.writeAll(sent.data(), sent.size()));
  std::string received;
  int reads = 0;
  std::string buf(65536, '\0');
  while (received.size() < sent.size()) {
    size_t n = client.readSome(&buf[0], buf.size());
    ASSERT_LT(0u, n);
    if (received.empty()) {
      EXPECT_LE(40, msSince(start));
    }
    received.append(buf, 0, n);
    reads++;
  }
  EXPECT_EQ(sent, received);
  EXPECT_LE(40 + 30 - 10, msSince(start));
  // About three bursts of 10 ms each, not a read a packet.
  EXPECT_LE(2, reads);
  EXPECT_GE(6, reads);
}

// As a tunnel: a message the server wrote at once comes in whole packets,
// each only once its last byte has crossed the line.
TEST(LineRelay, HandsOverWholePacketsOnceCrossed)
{
  Relayed line(8000, 40, LineRelay::kTunnelPacket);
  TestSocket& client = line.client;
  TestSocket& server = line.server;
  ASSERT_TRUE(server.valid());
  std::string buf(65536, '\0');

  // 40000 bytes at 1000 bytes a millisecond: a packet of 32 KB after
  // 40 + 33 ms, the rest 7 ms later.
  std::string sent = patterned(40000);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.writeAll(sent.data(), sent.size()));
  size_t n = client.readSome(&buf[0], buf.size());
  EXPECT_LE(40 + 32, msSince(start));
  // A reader that comes late finds the rest there too, never less.
  ASSERT_LE(LineRelay::kTunnelPacket, n);
  std::string received(buf, 0, n);
  while (received.size() < sent.size()) {
    n = client.readSome(&buf[0], buf.size());
    ASSERT_LT(0u, n);
    received.append(buf, 0, n);
  }
  EXPECT_LE(40 + 40 - 1, msSince(start));
  EXPECT_EQ(sent, received);
}

// A new rate holds for what the server sends from then on.
TEST(LineRelay, CarriesLaterBytesAtANewRate)
{
  Relayed line(80000, 40);
  line.relay.setKbps(800);
  // 3000 bytes at 100 bytes a millisecond: 30 ms of line.
  std::string sent = patterned(3000);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(line.server.writeAll(sent.data(), sent.size()));
  std::string received, buf(65536, '\0');
  while (received.size() < sent.size()) {
    size_t n = line.client.readSome(&buf[0], buf.size());
    ASSERT_LT(0u, n);
    received.append(buf, 0, n);
  }
  EXPECT_EQ(sent, received);
  EXPECT_LE(40 + 30 - 10, msSince(start));
}

// A burst written in pieces comes as that many segments, whole and in order.
TEST(LineRelay, WritesEachBurstInPiecesWhenAsked)
{
  Relayed line(0, 0);
  line.relay.setBurstPieces(1000);
  auto segments = [&] {
    tcp_info info = {};
    socklen_t len = sizeof(info);
    getsockopt(line.client.fd(), IPPROTO_TCP, TCP_INFO, &info, &len);
    return info.tcpi_data_segs_in;
  };
  const uint32_t before = segments();
  const std::string sent = patterned(10000);
  ASSERT_TRUE(line.server.writeAll(sent.data(), sent.size()));
  std::string got(sent.size(), '\0');
  ASSERT_TRUE(line.client.readExact(&got[0], got.size()));
  EXPECT_EQ(sent, got);
  EXPECT_GE(segments() - before, 10u);
}

// Held up by the machine while bytes are due, in bursts or in packets, the
// relay notes that it fell behind its line's pace.
TEST(LineRelay, NotesWhenItFallsBehindItsLinesPace)
{
  for (size_t packetBytes : {size_t(0), size_t(1000)}) {
    SCOPED_TRACE(packetBytes);
    // 24000 bytes at 100 bytes a millisecond: 240 ms of line.
    Relayed line(800, 0, packetBytes);
    PaceLossWatch watch;
    std::string sent = patterned(24000);
    ASSERT_TRUE(line.server.writeAll(sent.data(), sent.size()));
    std::string got(100, '\0');
    ASSERT_TRUE(line.client.readExact(&got[0], got.size()));
    leaveThisProcessAside(std::chrono::milliseconds(60));
    got.resize(sent.size());
    ASSERT_TRUE(line.client.readExact(&got[100], got.size() - 100));
    EXPECT_EQ(sent, got);
    PaceLosses lost = watch.seen();
    EXPECT_LE(1, lost.count);
    EXPECT_LE(std::chrono::milliseconds(30), lost.worst);
    EXPECT_EQ("LineRelay", lost.fixture);
  }
}
