#include "tests/support/SshForward.h"

#include "tests/support/TcpLine.h"
#include "tests/support/TestSocket.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace zortest;

// What the client sends through the forward reaches a server beside the
// daemon, across the line, and a bulk answer comes back whole; once the
// forward goes, nothing listens on its port any more.
TEST(SshForward, CarriesBothWaysAcrossTheLineUntilItGoes)
{
  std::string why;
  if (!TcpLine::available(&why) || !SshForward::available(&why))
    GTEST_SKIP() << why;
  TcpLine line({8000, 20});
  TestSocket listener;
  line.inServerNamespace([&] { listener = TestSocket::listenLoopback(0, line.serverAddress().c_str()); });
  int port;
  {
    SshForward ssh(line, listener.port());
    port = ssh.port();
    TestSocket client = TestSocket::connectLoopback(port);
    TestSocket server = listener.accept(-1);
    ASSERT_TRUE(client.writeAll("hello", 5));
    char hello[5];
    ASSERT_TRUE(server.readExact(hello, sizeof(hello)));
    EXPECT_EQ("hello", std::string(hello, sizeof(hello)));
    std::string answer(100000, 'a');
    for (size_t i = 0; i < answer.size(); i += 997)
      answer[i] = static_cast<char>('b' + i % 20);
    ASSERT_TRUE(server.writeAll(answer.data(), answer.size()));
    std::string got(answer.size(), '\0');
    ASSERT_TRUE(client.readExact(&got[0], got.size()));
    EXPECT_EQ(answer, got);
  }
  EXPECT_THROW(TestSocket::connectLoopback(port), std::runtime_error);
}
