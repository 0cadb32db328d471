#include "tests/support/TcpLine.h"

#include "tests/support/Pacing.h"
#include "tests/support/SchedulingWatch.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ifaddrs.h>
#include <linux/tcp.h>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zortest;

namespace {

// The clock the kernel stamps received data on.
using Clock = std::chrono::system_clock;

class TcpLineTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string why;
    if (!TcpLine::available(&why))
      GTEST_SKIP() << why;
  }
};

// One TCP connection across the line: the client's end in the test's
// namespace, the server's in the line's.
struct Carried {
  explicit Carried(TcpLine& line)
  {
    TestSocket listener;
    line.inServerNamespace([&] { listener = TestSocket::listenLoopback(0, line.serverAddress().c_str()); });
    client = TestSocket::connectLoopback(line.clientPort(listener.port()), line.clientAddress().c_str());
    server = listener.accept(-1);
    // The kernel stamps what arrives: a reader the machine puts aside
    // still learns when it came.
    int on = 1;
    setsockopt(client.fd(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
  }
  TestSocket client;
  TestSocket server;
};

// What has arrived, at most n bytes, and when its last byte came; 0 at the
// end of the stream.
size_t readStamped(TestSocket& socket, char* buf, size_t n, Clock::time_point* at)
{
  iovec io{buf, n};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  ssize_t got;
  do
    got = recvmsg(socket.fd(), &message, 0);
  while (got < 0 && errno == EINTR);
  *at = Clock::now();
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec stamp;
      memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
      *at = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
    }
  }
  return got > 0 ? static_cast<size_t>(got) : 0;
}

// A queue before the line that drops nothing: segments that come after a
// loss keep the stamps of their arrival, earlier than the hole's.
constexpr size_t kNoDrops = 8 << 20;

// When bytes came: the total so far and when its last byte came.
struct Arrival {
  Clock::time_point at;
  size_t total;
};

// Reads n bytes.
std::vector<Arrival> receive(TestSocket& socket, size_t n)
{
  std::vector<Arrival> arrivals;
  std::vector<char> buf(65536);
  size_t total = 0;
  while (total < n) {
    Clock::time_point at;
    size_t got = readStamped(socket, buf.data(), std::min(buf.size(), n - total), &at);
    if (got == 0)
      break;
    total += got;
    arrivals.push_back({at, total});
  }
  return arrivals;
}

// The server sends n bytes from a thread of its own while the client
// reads them, so that nothing waits in the client's buffer.
std::vector<Arrival> transfer(Carried& c, size_t n)
{
  std::thread writer([&] {
    const std::string bytes(n, 'x');
    c.server.writeAll(bytes.data(), bytes.size());
  });
  std::vector<Arrival> arrivals = receive(c.client, n);
  writer.join();
  return arrivals;
}

double ms(Clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

// Payload kilobits a second from the first read to the last.
double kbpsOf(const std::vector<Arrival>& arrivals)
{
  if (arrivals.size() < 2)
    return 0;
  size_t bytes = arrivals.back().total - arrivals.front().total;
  return bytes * 8.0 / ms(arrivals.back().at - arrivals.front().at);
}

// Round trips of one-byte messages, from the client's write to its answer
// coming, which a server thread running ahead of ordinary work sends at
// once. Ends the client's sending.
std::vector<double> pingPong(Carried& c, int rounds)
{
  std::thread echo([&] {
    paceThisThread();
    char byte;
    while (c.server.readExact(&byte, 1) && c.server.writeAll(&byte, 1)) {
    }
  });
  std::vector<double> trips;
  for (int i = 0; i < rounds; i++) {
    char byte = static_cast<char>(i);
    Clock::time_point start = Clock::now(), came;
    if (!c.client.writeAll(&byte, 1) || readStamped(c.client, &byte, 1, &came) != 1)
      break;
    trips.push_back(ms(came - start));
  }
  c.client.shutdownWrite();
  echo.join();
  return trips;
}

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

tcp_info infoOf(const TestSocket& socket)
{
  tcp_info info{};
  socklen_t len = sizeof(info);
  getsockopt(socket.fd(), IPPROTO_TCP, TCP_INFO, &info, &len);
  return info;
}

// Whether an interface of the test's namespace holds address, as its own
// or as its peer's.
bool addressInUse(const std::string& address)
{
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0)
    return false;
  bool found = false;
  for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
    for (sockaddr* a : {i->ifa_addr, i->ifa_dstaddr}) {
      char text[INET_ADDRSTRLEN] = {};
      if (a && a->sa_family == AF_INET)
        found = found || address == inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a)->sin_addr, text, sizeof(text));
    }
  }
  freeifaddrs(interfaces);
  return found;
}

} // namespace

// A bulk transfer comes at about the line's rate, and at a new rate once
// it changes.
TEST_F(TcpLineTest, CarriesBulkAtTheLinesRate)
{
  checkAtThePaceSetUp([] {
    TcpLine::Config config{2000, 50};
    config.queueBytes = kNoDrops;
    TcpLine line(config);
    Carried c(line);
    std::vector<Arrival> arrivals = transfer(c, 300000);
    ASSERT_EQ(300000u, arrivals.back().total);
    // Headers take 52 bytes of each 1500.
    EXPECT_LT(0.75 * 2000, kbpsOf(arrivals));
    EXPECT_GT(1.02 * 2000, kbpsOf(arrivals));

    line.setKbps(8000);
    arrivals = transfer(c, 1000000);
    ASSERT_EQ(1000000u, arrivals.back().total);
    EXPECT_LT(0.6 * 8000, kbpsOf(arrivals));
    EXPECT_GT(1.02 * 8000, kbpsOf(arrivals));
  });
}

// Messages go back and forth in the line's round trip, which the kernel's
// own measure of the connection shows too.
TEST_F(TcpLineTest, PingPongTakesTheRoundTrip)
{
  checkAtThePaceSetUp([] {
    TcpLine line({2000, 50});
    Carried c(line);
    std::vector<double> trips = pingPong(c, 20);
    ASSERT_EQ(20u, trips.size());
    EXPECT_LE(49.0, *std::min_element(trips.begin(), trips.end()));
    EXPECT_GT(60.0, median(trips));
    const tcp_info info = infoOf(c.client);
    EXPECT_LE(49000u, info.tcpi_min_rtt);
    EXPECT_GT(60000u, info.tcpi_min_rtt);
  });
}

// After a small exchange the server's 16 KB answer leaves as its initial
// window of ten segments, and the last two a round trip later: on a fast
// line that round trip, not the rate, takes most of the answer's time. The
// server's side does not pace its flights.
TEST_F(TcpLineTest, ServersFirstFlightIsItsInitialWindow)
{
  checkAtThePaceSetUp([] {
    TcpLine line({20000, 50});
    Carried c(line);
    char control[16] = {};
    socklen_t len = sizeof(control);
    getsockopt(c.server.fd(), IPPROTO_TCP, TCP_CONGESTION, control, &len);
    EXPECT_STREQ("reno", control);
    const std::string hello(100, 'h');
    ASSERT_TRUE(c.server.writeAll(hello.data(), hello.size()));
    ASSERT_EQ(hello.size(), receive(c.client, hello.size()).back().total);
    ASSERT_TRUE(c.client.writeAll("?", 1));
    char request;
    ASSERT_TRUE(c.server.readExact(&request, 1));

    const std::string answer(16384, 'a');
    const Clock::time_point wrote = Clock::now();
    ASSERT_TRUE(c.server.writeAll(answer.data(), answer.size()));
    std::vector<Arrival> arrivals = receive(c.client, answer.size());
    ASSERT_EQ(answer.size(), arrivals.back().total);
    // Half the round trip on the way, 7 ms of line, and the round trip
    // the last two segments wait for.
    EXPECT_LE(25.0 + 40, ms(arrivals.back().at - wrote));
    EXPECT_GT(25.0 + 50 + 50, ms(arrivals.back().at - wrote));
  });
}

// A token bucket lets its bytes through at once, then the rate; once
// dropped, the rate alone.
TEST_F(TcpLineTest, TokenBucketPassesItsBytesAtOnceThenTheRate)
{
  checkAtThePaceSetUp([] {
    TcpLine::Config config{2000, 10};
    config.bucketBytes = 65536;
    config.queueBytes = kNoDrops;
    TcpLine line(config);
    Carried c(line);
    const Clock::time_point start = Clock::now();
    std::vector<Arrival> arrivals = transfer(c, 3 * 65536);
    ASSERT_EQ(3u * 65536, arrivals.back().total);
    // The rate alone takes 262 ms over the first 64 KB; slow start over
    // 10 ms round trips a few of them.
    auto bucket = std::find_if(arrivals.begin(), arrivals.end(), [](const Arrival& a) { return a.total >= 65536; });
    EXPECT_GT(100.0, ms(bucket->at - start));
    // Then the rate: never more than the bucket and what the rate (250
    // bytes a millisecond) carried since, and about that once the bucket
    // is empty.
    for (const Arrival& a : arrivals)
      EXPECT_GE(65536 + TcpLine::kMtu + 250 * ms(a.at - start), a.total);
    EXPECT_LT(0.75 * 2000, kbpsOf(std::vector<Arrival>(bucket + 1, arrivals.end())));

    // Dropped, the bucket passes nothing at once, however long the line
    // idled first (here long enough to fill it again).
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    line.setKbps(2000, true);
    const Clock::time_point again = Clock::now();
    arrivals = transfer(c, 65536);
    ASSERT_EQ(65536u, arrivals.back().total);
    for (const Arrival& a : arrivals)
      EXPECT_GE(TcpLine::kMtu + 250 * ms(a.at - again), a.total);
  });
}

// A full queue before the line drops what comes, which the server sends
// again; the default queue holds a slow start's flights.
TEST_F(TcpLineTest, DropsWhatItsQueueCannotHold)
{
  for (size_t queueBytes : {size_t(0), size_t(3000)}) {
    SCOPED_TRACE(queueBytes);
    TcpLine::Config config{2000, 50};
    config.queueBytes = queueBytes;
    TcpLine line(config);
    Carried c(line);
    std::vector<Arrival> arrivals = transfer(c, 100000);
    ASSERT_EQ(100000u, arrivals.back().total);
    EXPECT_EQ(queueBytes > 0, infoOf(c.server).tcpi_total_retrans > 0);
  }
}

// A line of bursts hands what has crossed over on its ticks only.
TEST_F(TcpLineTest, BurstsLeaveOnTicks)
{
  checkAtThePaceSetUp([] {
    TcpLine::Config config{2000, 10};
    config.tickMs = 50;
    config.queueBytes = kNoDrops;
    TcpLine line(config);
    Carried c(line);
    std::vector<Arrival> arrivals = transfer(c, 200000);
    ASSERT_EQ(200000u, arrivals.back().total);
    // A packet every 6 ms without ticks.
    int bursts = 1;
    for (size_t i = 1; i < arrivals.size(); i++) {
      double gap = ms(arrivals[i].at - arrivals[i - 1].at);
      if (gap > 10) {
        bursts++;
        EXPECT_LE(40.0, gap);
      }
    }
    EXPECT_LE(4, bursts);
  });
}

// Through the tunnel the client's socket has a loopback round trip, while
// the answers to what it sends take the line's.
TEST_F(TcpLineTest, TunnelHasALoopbackRoundTripAndTheLinesReplies)
{
  checkAtThePaceSetUp([] {
    TcpLine::Config config{2000, 50};
    config.tunnel = true;
    TcpLine line(config);
    EXPECT_EQ("127.0.0.1", line.clientAddress());
    Carried c(line);
    std::vector<double> trips = pingPong(c, 10);
    ASSERT_EQ(10u, trips.size());
    EXPECT_LE(49.0, *std::min_element(trips.begin(), trips.end()));
    EXPECT_GT(60.0, median(trips));
    EXPECT_GT(5000u, infoOf(c.client).tcpi_min_rtt);
  });
}

// With lumps the tunnel hands the server's bulk on as an SSH forward
// does: in lumps of up to the size set (a plain line hands on a packet
// every 6 ms), at the line's rate, while a small answer still comes a
// round trip after its request.
TEST_F(TcpLineTest, TunnelWithLumpsHandsBulkOnInLumps)
{
  checkAtThePaceSetUp([] {
    const size_t lump = 16384;
    TcpLine::Config config{2000, 50};
    config.tunnel = true;
    config.tunnelLumpBytes = lump;
    config.queueBytes = kNoDrops;
    TcpLine line(config);
    Carried c(line);
    const size_t n = 200000;
    std::vector<Arrival> arrivals = transfer(c, n);
    ASSERT_EQ(n, arrivals.back().total);
    EXPECT_LT(0.75 * 2000, kbpsOf(arrivals));
    // Reads less than a millisecond apart hold one lump.
    std::vector<size_t> lumps;
    size_t before = 0;
    for (size_t i = 0; i < arrivals.size(); i++) {
      if (i == 0 || ms(arrivals[i].at - arrivals[i - 1].at) >= 1)
        lumps.push_back(0);
      lumps.back() += arrivals[i].total - before;
      before = arrivals[i].total;
    }
    EXPECT_GE(2 * (n / lump + 1), lumps.size());
    EXPECT_LE(lump / 2, static_cast<size_t>(median(std::vector<double>(lumps.begin(), lumps.end()))));

    std::vector<double> trips = pingPong(c, 10);
    ASSERT_EQ(10u, trips.size());
    EXPECT_LE(49.0, *std::min_element(trips.begin(), trips.end()));
    EXPECT_GT(60.0, median(trips));
  });
}

// The scripted server, made in the line's namespace, greets a client
// across the line.
TEST_F(TcpLineTest, ScriptedServerAnswersAcrossTheLine)
{
  TcpLine line({8000, 20});
  ServerConfig config;
  config.listenAddress = line.serverAddress();
  std::unique_ptr<ScriptedServer> server;
  line.inServerNamespace([&] { server = std::make_unique<ScriptedServer>(config); });
  TestSocket client = TestSocket::connectLoopback(line.clientPort(server->port()), line.clientAddress().c_str());
  char version[12];
  ASSERT_TRUE(client.readExact(version, sizeof(version)));
  EXPECT_EQ("RFB 003.008\n", std::string(version, sizeof(version)));
  // Nobody on the test's own loopback.
  EXPECT_THROW(TestSocket::connectLoopback(server->port()), std::runtime_error);
}

// A program killed while its line is up leaves no device or address
// behind that a later line could meet.
TEST_F(TcpLineTest, LeavesNothingBehindWhenKilled)
{
  int report[2];
  ASSERT_EQ(0, pipe(report));
  // The test program runs no other thread here, so the child may allocate.
  pid_t child = fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    close(report[0]);
    TcpLine line({0, 0});
    std::string address = line.serverAddress() + "\n";
    (void)!write(report[1], address.data(), address.size());
    pause();
    _exit(0);
  }
  close(report[1]);
  std::string address;
  char c;
  while (read(report[0], &c, 1) == 1 && c != '\n')
    address += c;
  close(report[0]);
  ASSERT_FALSE(address.empty());
  EXPECT_TRUE(addressInUse(address));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(waitUntil([&] { return !addressInUse(address); })) << address;
}
