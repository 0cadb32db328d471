#include "tests/support/LineRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>

using namespace zortest;

// What the server sends comes a round trip late, at about the line's rate,
// in a few bursts whole; what the client sends passes at once.
TEST(LineRelay, CarriesTheServersBytesLateAtTheRateInBursts)
{
  TestSocket listener = TestSocket::listenLoopback(0);
  LineRelay relay(listener.port(), 8000, 40);
  TestSocket client = TestSocket::connectLoopback(relay.port());
  int never[2];
  ASSERT_EQ(0, pipe(never));
  TestSocket server = listener.accept(never[0]);
  ASSERT_TRUE(server.valid());

  ASSERT_TRUE(client.writeAll("ping", 4));
  char got[4];
  ASSERT_TRUE(server.readExact(got, 4));
  EXPECT_EQ("ping", std::string(got, 4));

  // 30000 bytes at 1000 bytes a millisecond: 30 ms of line.
  std::string sent(30000, '\0');
  for (size_t i = 0; i < sent.size(); i++)
    sent[i] = static_cast<char>(i * 7);
  auto start = std::chrono::steady_clock::now();
  auto msSinceStart = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  ASSERT_TRUE(server.writeAll(sent.data(), sent.size()));
  std::string received;
  int reads = 0;
  std::string buf(65536, '\0');
  while (received.size() < sent.size()) {
    size_t n = client.readSome(&buf[0], buf.size());
    ASSERT_LT(0u, n);
    if (received.empty()) {
      EXPECT_LE(40, msSinceStart());
    }
    received.append(buf, 0, n);
    reads++;
  }
  EXPECT_EQ(sent, received);
  EXPECT_LE(40 + 30 - 10, msSinceStart());
  // About three bursts of 10 ms each, not a read a packet.
  EXPECT_LE(2, reads);
  EXPECT_GE(6, reads);
  close(never[0]);
  close(never[1]);
}

// As a tunnel: a message the server wrote at once comes in whole packets,
// each only once its last byte has crossed the line.
TEST(LineRelay, HandsOverWholePacketsOnceCrossed)
{
  TestSocket listener = TestSocket::listenLoopback(0);
  LineRelay relay(listener.port(), 8000, 40, 10, LineRelay::kTunnelPacket);
  TestSocket client = TestSocket::connectLoopback(relay.port());
  int never[2];
  ASSERT_EQ(0, pipe(never));
  TestSocket server = listener.accept(never[0]);
  ASSERT_TRUE(server.valid());
  std::string buf(65536, '\0');

  // 40000 bytes at 1000 bytes a millisecond: a packet of 32 KB after
  // 40 + 33 ms, the rest 7 ms later.
  std::string sent(40000, '\0');
  for (size_t i = 0; i < sent.size(); i++)
    sent[i] = static_cast<char>(i * 7);
  auto start = std::chrono::steady_clock::now();
  auto msSinceStart = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  ASSERT_TRUE(server.writeAll(sent.data(), sent.size()));
  size_t n = client.readSome(&buf[0], buf.size());
  EXPECT_LE(40 + 32, msSinceStart());
  // A reader that comes late finds the rest there too, never less.
  ASSERT_LE(LineRelay::kTunnelPacket, n);
  std::string received(buf, 0, n);
  while (received.size() < sent.size()) {
    n = client.readSome(&buf[0], buf.size());
    ASSERT_LT(0u, n);
    received.append(buf, 0, n);
  }
  EXPECT_LE(40 + 40 - 1, msSinceStart());
  EXPECT_EQ(sent, received);

  close(never[0]);
  close(never[1]);
}
