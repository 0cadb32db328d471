#include "tests/support/TcpLine.h"

#include "tests/support/LoopbackTunnel.h"
#include "tests/support/Pacing.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <ifaddrs.h>
#include <linux/if_tun.h>
#include <linux/pkt_sched.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zortest {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what)
{
  throw std::runtime_error(what + ": " + strerror(errno));
}

// A descriptor closed when it goes, unless released.
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd()
  {
    if (fd_ >= 0)
      close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(int fd)
  {
    if (fd_ >= 0)
      close(fd_);
    fd_ = fd;
    return *this;
  }
  int get() const { return fd_; }
  int release()
  {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_;
};

std::string dotted(uint32_t address)
{
  in_addr a{htonl(address)};
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &a, text, sizeof(text));
}

// The client's and the server's address of a new line: a /30 of
// 198.18.0.0/15 (set aside for benchmarks, routed nowhere), picked by
// process id and a count so that the test programs ctest runs side by side
// and the lines of one program differ; one whose addresses an interface of
// the caller's namespace already holds is passed over.
std::pair<uint32_t, uint32_t> pickAddresses()
{
  static std::atomic<unsigned> made{0};
  const uint32_t base = 198u << 24 | 18u << 16;
  const unsigned blocks = 1u << 15;
  unsigned block = (static_cast<unsigned>(getpid()) * 8 + made++) % blocks;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0)
    fail("getifaddrs");
  auto taken = [&](uint32_t address) {
    for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
      for (sockaddr* a : {i->ifa_addr, i->ifa_dstaddr}) {
        if (a && a->sa_family == AF_INET &&
            ntohl(reinterpret_cast<sockaddr_in*>(a)->sin_addr.s_addr) == address)
          return true;
      }
    }
    return false;
  };
  for (unsigned tries = 0; tries < blocks; tries++, block = (block + 1) % blocks) {
    uint32_t client = base + block * 4 + 1;
    if (!taken(client) && !taken(client + 1)) {
      freeifaddrs(interfaces);
      return {client, client + 1};
    }
  }
  freeifaddrs(interfaces);
  throw std::runtime_error("no free addresses for a line");
}

// A tun device of its own, unnamed by us, that goes when fd closes: IP
// packets without a header of the driver's, none larger than the MTU (no
// offloads are asked for, so the kernel cuts segments to size).
int openTun(std::string* name)
{
  Fd fd(open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0)
    fail("/dev/net/tun");
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  strncpy(request.ifr_name, "zorline%d", IFNAMSIZ - 1);
  if (ioctl(fd.get(), TUNSETIFF, &request) != 0)
    fail("creating a tun device");
  if (ioctl(fd.get(), TUNSETOFFLOAD, 0) != 0)
    fail("turning the tun device's offloads off");
  *name = request.ifr_name;
  return fd.release();
}

void writeSysctl(const std::string& path, const char* value)
{
  Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0 || write(fd.get(), value, strlen(value)) < 0)
    fail(path);
}

ifreq interfaceRequest(const std::string& name)
{
  ifreq request{};
  strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  return request;
}

void bringUp(int control, const std::string& name)
{
  ifreq request = interfaceRequest(name);
  if (ioctl(control, SIOCGIFFLAGS, &request) != 0)
    fail("flags of " + name);
  request.ifr_flags |= IFF_UP;
  if (ioctl(control, SIOCSIFFLAGS, &request) != 0)
    fail("bringing " + name + " up");
}

// The device's end of a point-to-point link to peer, up. Only IPv4: the
// line carries nothing the kernel would send on its own.
void configure(int control, const std::string& name, uint32_t local, uint32_t peer)
{
  try {
    writeSysctl("/proc/sys/net/ipv6/conf/" + name + "/disable_ipv6", "1");
  } catch (const std::runtime_error&) {
    // A kernel without IPv6 sends none either.
  }
  ifreq request = interfaceRequest(name);
  request.ifr_mtu = TcpLine::kMtu;
  if (ioctl(control, SIOCSIFMTU, &request) != 0)
    fail("MTU of " + name);
  auto setAddress = [&](unsigned long op, uint32_t address, const char* what) {
    ifreq r = interfaceRequest(name);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    memcpy(&r.ifr_addr, &a, sizeof(a));
    if (ioctl(control, op, &r) != 0)
      fail(std::string(what) + " of " + name);
  };
  setAddress(SIOCSIFADDR, local, "address");
  setAddress(SIOCSIFNETMASK, 0xffffffff, "netmask");
  setAddress(SIOCSIFDSTADDR, peer, "peer address");
  bringUp(control, name);
}

// The device queues in plain arrival order, whatever discipline the
// machine gives new devices: fq would pace the server's flows and spread
// their first flight as a pacing congestion control does.
void queueInOrder(int control, const std::string& name)
{
  ifreq request = interfaceRequest(name);
  if (ioctl(control, SIOCGIFINDEX, &request) != 0)
    fail("index of " + name);
  Fd netlink(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (netlink.get() < 0)
    fail("netlink socket");
  struct {
    nlmsghdr header;
    tcmsg tc;
    char attributes[32];
  } message{};
  const char kind[] = "pfifo_fast";
  rtattr* attribute = reinterpret_cast<rtattr*>(message.attributes);
  attribute->rta_type = TCA_KIND;
  attribute->rta_len = RTA_LENGTH(sizeof(kind));
  memcpy(RTA_DATA(attribute), kind, sizeof(kind));
  message.header.nlmsg_len = NLMSG_LENGTH(sizeof(tcmsg)) + RTA_ALIGN(attribute->rta_len);
  message.header.nlmsg_type = RTM_NEWQDISC;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE;
  message.tc.tcm_family = AF_UNSPEC;
  message.tc.tcm_ifindex = request.ifr_ifindex;
  message.tc.tcm_parent = TC_H_ROOT;
  if (send(netlink.get(), &message, message.header.nlmsg_len, 0) < 0)
    fail("setting the queue of " + name);
  struct {
    nlmsghdr header;
    nlmsgerr error;
  } answer{};
  ssize_t got = recv(netlink.get(), &answer, sizeof(answer), 0);
  if (got < static_cast<ssize_t>(sizeof(answer)) || answer.header.nlmsg_type != NLMSG_ERROR)
    throw std::runtime_error("setting the queue of " + name + ": no answer");
  if (answer.error.error != 0) {
    errno = -answer.error.error;
    fail("setting the queue of " + name);
  }
}

// Runs fn on a thread of its own in a new network namespace, which ends
// with it unless fn keeps a reference.
void inNewNamespace(const std::function<void()>& fn)
{
  std::exception_ptr failure;
  std::thread([&] {
    try {
      if (unshare(CLONE_NEWNET) != 0)
        fail("a network namespace");
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  if (failure)
    std::rethrow_exception(failure);
}

// One way of the line: when each packet that enters it leaves at the far
// end, and the packets on their way, in order of their time. Their
// buffers are kept for reuse: once the line has filled, the forwarder
// allocates nothing, so it never waits on an allocator's lock held by an
// ordinary thread that the machine has put aside.
class Way {
public:
  struct Packet {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    // When it has left for the line, and when it leaves the far end.
    Clock::time_point left;
    Clock::time_point due;
  };

  Way(const TcpLine::Config& config, Clock::time_point epoch)
    : config_(config), epoch_(epoch), oneWay_(std::chrono::microseconds(config.roundTripMs * 500)),
      tokens_(static_cast<double>(depth())), ring_(64)
  {
  }

  // How long bytes take on the line at kbps.
  static Clock::duration lineTime(double bytes, int kbps)
  {
    return std::chrono::nanoseconds(static_cast<long long>(bytes * 8e6 / kbps));
  }

  bool empty() const { return count_ == 0; }
  const Packet& front() const { return ring_[head_]; }
  void pop()
  {
    if (waiting_ == 0)
      waitingBytes_ -= ring_[head_].size;
    else
      waiting_--;
    head_ = (head_ + 1) % ring_.size();
    count_--;
  }

  // A buffer for the next packet, which admit then takes onto the line.
  uint8_t* next()
  {
    if (count_ == ring_.size()) {
      std::rotate(ring_.begin(), ring_.begin() + static_cast<long>(head_), ring_.end());
      head_ = 0;
      ring_.resize(ring_.size() * 2);
    }
    Packet& p = ring_[(head_ + count_) % ring_.size()];
    p.bytes.resize(TcpLine::kMtu);
    return p.bytes.data();
  }

  // Takes the packet of size bytes in next()'s buffer, entered at now,
  // onto the line; false when the queue before the line had no room and it
  // was dropped.
  bool admit(size_t size, Clock::time_point now, int kbps, bool bucket)
  {
    // Packets that have left for the line no longer wait before it.
    for (; waiting_ < count_; waiting_++) {
      const Packet& p = ring_[(head_ + waiting_) % ring_.size()];
      if (p.left > now)
        break;
      waitingBytes_ -= p.size;
    }
    if (waitingBytes_ + size > queueLimit(kbps))
      return false;
    Clock::time_point left = now;
    if (kbps > 0)
      left = bucket ? takeTokens(size, now, kbps) : serialize(size, now, kbps);
    Clock::time_point due = left + oneWay_;
    if (config_.tickMs > 0) {
      const Clock::duration tick = std::chrono::milliseconds(config_.tickMs);
      due = epoch_ + (due - epoch_ + tick - Clock::duration(1)) / tick * tick;
    }
    Packet& p = ring_[(head_ + count_) % ring_.size()];
    p.size = size;
    p.left = left;
    p.due = due;
    count_++;
    waitingBytes_ += size;
    return true;
  }

private:
  size_t depth() const { return std::max<size_t>(config_.bucketBytes, TcpLine::kMtu); }

  size_t queueLimit(int kbps) const
  {
    if (config_.queueBytes > 0)
      return config_.queueBytes;
    const size_t bandwidthDelay = static_cast<size_t>(kbps) * 125 * config_.roundTripMs / 1000;
    return std::max<size_t>(65536, 2 * bandwidthDelay);
  }

  // Each packet takes its size in time on the line, after those before it.
  Clock::time_point serialize(size_t size, Clock::time_point now, int kbps)
  {
    lineFree_ = std::max(now, lineFree_) + lineTime(static_cast<double>(size), kbps);
    return lineFree_;
  }

  // A packet leaves once the bucket holds its size; those the bucket
  // holds go at once.
  Clock::time_point takeTokens(size_t size, Clock::time_point now, int kbps)
  {
    const Clock::time_point from = std::max(now, lineFree_);
    const double filled = std::chrono::duration<double>(from - tokensAt_).count() * kbps * 125;
    double tokens = std::min(static_cast<double>(depth()), tokens_ + filled);
    Clock::time_point left = from;
    if (tokens < size) {
      left += lineTime(size - tokens, kbps);
      tokens = static_cast<double>(size);
    }
    tokens_ = tokens - static_cast<double>(size);
    tokensAt_ = left;
    lineFree_ = left;
    return left;
  }

  const TcpLine::Config config_;
  const Clock::time_point epoch_;
  const Clock::duration oneWay_;
  Clock::time_point lineFree_;
  double tokens_;
  Clock::time_point tokensAt_;
  std::vector<Packet> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  // The first waiting_ packets have left for the line; the rest, of
  // waitingBytes_, wait before it.
  size_t waiting_ = 0;
  size_t waitingBytes_ = 0;
};

// How late the forwarder may hand a packet over and still carry the line
// set up. The line itself delivers in steps: a whole packet at a time (a
// full one takes 6 ms at 2 Mbit/s), a tick's worth on a line of bursts. A
// packet later by less than a step leaves what has arrived by any moment
// at most a step behind the line, which no measurement tells from the
// line's own steps. A millisecond at least: no test resolves less.
Clock::duration paceTolerance(int kbps, int tickMs)
{
  Clock::duration step = std::chrono::milliseconds(std::max(1, tickMs));
  if (kbps > 0)
    step = std::max(step, Way::lineTime(TcpLine::kMtu, kbps));
  return step;
}

} // namespace

bool TcpLine::available(std::string* why)
{
  static const std::string missing = [] {
    try {
      Fd tun(open("/dev/net/tun", O_RDWR | O_CLOEXEC));
      if (tun.get() < 0)
        fail("/dev/net/tun");
      inNewNamespace([] {
        std::string name;
        Fd device(openTun(&name));
      });
      return std::string();
    } catch (const std::runtime_error& e) {
      return std::string("no line over TCP here (it needs root, the tun driver and network namespaces): ") + e.what();
    }
  }();
  if (why)
    *why = missing;
  return missing.empty();
}

TcpLine::TcpLine(Config config) : config_(config), kbps_(config.kbps), bucket_(config.bucketBytes > 0)
{
  if (config.kbps < 0 || config.roundTripMs < 0 || config.tickMs < 0)
    throw std::runtime_error("bad line");
  const std::pair<uint32_t, uint32_t> addresses = pickAddresses();
  clientAddress_ = dotted(addresses.first);
  serverAddress_ = dotted(addresses.second);

  Fd serverNamespace, serverTun;
  inNewNamespace([&] {
    serverNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (serverNamespace.get() < 0)
      fail("the line's network namespace");
    // Loss-based, as the findings on real servers need: a pacing control
    // spreads the first flight over the round trip.
    writeSysctl("/proc/sys/net/ipv4/tcp_congestion_control", "reno");
    Fd control(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (control.get() < 0)
      fail("socket");
    bringUp(control.get(), "lo");
    std::string name;
    serverTun = openTun(&name);
    configure(control.get(), name, addresses.second, addresses.first);
    queueInOrder(control.get(), name);
  });

  Fd control(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (control.get() < 0)
    fail("socket");
  std::string name;
  Fd clientTun(openTun(&name));
  configure(control.get(), name, addresses.first, addresses.second);

  Fd stop(eventfd(0, EFD_CLOEXEC));
  if (stop.get() < 0)
    fail("eventfd");
  serverNamespace_ = serverNamespace.release();
  serverTun_ = serverTun.release();
  clientTun_ = clientTun.release();
  stop_ = stop.release();
  forwarder_ = std::thread([this] { forward(); });
}

TcpLine::~TcpLine()
{
  tunnels_.clear();
  uint64_t one = 1;
  (void)!write(stop_, &one, sizeof(one));
  forwarder_.join();
  for (int fd : {stop_, clientTun_, serverTun_, serverNamespace_})
    close(fd);
}

void TcpLine::inServerNamespace(const std::function<void()>& fn) const
{
  Fd home(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
  if (home.get() < 0)
    fail("the caller's network namespace");
  if (setns(serverNamespace_, CLONE_NEWNET) != 0)
    fail("entering the line's network namespace");
  struct Return {
    int home;
    ~Return()
    {
      // A thread left in the line's namespace would make every later
      // socket of the test there.
      if (setns(home, CLONE_NEWNET) != 0) {
        perror("returning from the line's network namespace");
        std::terminate();
      }
    }
  } back{home.get()};
  fn();
}

std::string TcpLine::clientAddress() const
{
  return config_.tunnel ? "127.0.0.1" : serverAddress_;
}

int TcpLine::clientPort(int serverPort)
{
  if (!config_.tunnel)
    return serverPort;
  std::unique_ptr<LoopbackTunnel>& tunnel = tunnels_[serverPort];
  if (!tunnel)
    tunnel = std::make_unique<LoopbackTunnel>(
      serverAddress_, serverPort,
      LoopbackTunnel::Stall{config_.tunnelStallMs, config_.tunnelPieceBytes, config_.tunnelNagle, config_.tunnelLumpBytes},
      [this](const std::function<void()>& fn) { inServerNamespace(fn); });
  return tunnel->port();
}

void TcpLine::setKbps(int kbps, bool dropBucket)
{
  if (kbps < 0)
    throw std::runtime_error("bad line rate");
  kbps_ = kbps;
  if (dropBucket)
    bucket_ = false;
}

void TcpLine::forward()
{
  // A packet released late is a line slower or longer than the test set
  // up: the forwarder runs ahead of ordinary work where it may.
  paceThisThread();
  pthread_setname_np(pthread_self(), "TcpLine");
  const Clock::time_point epoch = Clock::now();
  Way ways[2] = {Way(config_, epoch), Way(config_, epoch)};
  const int from[2] = {clientTun_, serverTun_};
  const int to[2] = {serverTun_, clientTun_};
  for (;;) {
    // When the next packet is due, or in a millisecond: a thread held off
    // its core shows too when none was due but one came in meanwhile,
    // which it took in late.
    Clock::time_point wake = Clock::now() + std::chrono::milliseconds(1);
    bool packetDue = false;
    for (const Way& way : ways) {
      if (!way.empty() && way.front().due <= wake) {
        wake = way.front().due;
        packetDue = true;
      }
    }
    const long long ns = std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(wake - Clock::now()).count());
    const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd fds[3] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}, {stop_, POLLIN, 0}};
    if (ppoll(fds, 3, &wait, nullptr) < 0 && errno != EINTR)
      return;
    if (fds[2].revents)
      return;
    const Clock::duration tolerance = paceTolerance(kbps_, config_.tickMs);
    const bool cameIn = (fds[0].revents | fds[1].revents) & POLLIN;
    if (!packetDue && cameIn && Clock::now() - wake > tolerance)
      notePaceLost("TcpLine", std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - wake));
    for (int i = 0; i < 2; i++) {
      // A bounded batch, so that packets due meanwhile are not held up.
      for (int batch = 0; batch < 64 && fds[i].revents & POLLIN; batch++) {
        ssize_t n = read(from[i], ways[i].next(), kMtu);
        if (n <= 0)
          break;
        ways[i].admit(static_cast<size_t>(n), Clock::now(), kbps_, bucket_);
      }
    }
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < 2; i++) {
      Way& way = ways[i];
      for (; !way.empty() && way.front().due <= now; way.pop()) {
        (void)!write(to[i], way.front().bytes.data(), way.front().size);
        const Clock::duration late = now - way.front().due;
        if (late > tolerance)
          notePaceLost("TcpLine", std::chrono::duration_cast<std::chrono::microseconds>(late));
      }
    }
  }
}

} // namespace zortest
