/*
 * Wraps one blocking IPv4 TCP descriptor that a single object owns and closes. Setup failures
 * throw with the errno text, while reads and writes report a lost peer through their return value.
 * One thread can wait in accept on a second descriptor as well, and another can end a blocked read
 * through shutdown or reset; neither closes the descriptor, so its number stays valid until the
 * object is destroyed or assigned to.
 */
#include "tests/support/TestSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zortest {

namespace {

sockaddr_in ipv4(int port, const char* address)
{
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address, &addr.sin_addr) != 1)
    throw std::runtime_error(std::string("not an IPv4 address: ") + address);
  return addr;
}

// Reads errno, so it has to be called right after the call that failed.
[[noreturn]] void fail(const char* op)
{
  throw std::runtime_error(std::string(op) + ": " + strerror(errno));
}

} // namespace

TestSocket::~TestSocket()
{
  if (fd_ >= 0)
    close(fd_);
}

TestSocket& TestSocket::operator=(TestSocket&& o) noexcept
{
  if (this != &o) {
    // The old descriptor is closed first, and the source is set to -1 below so that only one
    // destructor closes the moved one.
    if (fd_ >= 0)
      close(fd_);
    fd_ = o.fd_;
    received_ = o.received_;
    o.fd_ = -1;
  }
  return *this;
}

TestSocket TestSocket::listenLoopback(int port, const char* address)
{
  TestSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid())
    fail("socket");
  int one = 1;
  // Lets a fixed port be bound again while connections of an earlier listener are still in
  // TIME_WAIT.
  setsockopt(s.fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr = ipv4(port, address);
  if (bind(s.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0)
    fail("bind");
  if (listen(s.fd_, 8) < 0)
    fail("listen");
  return s;
}

TestSocket TestSocket::connectLoopback(int port, const char* address)
{
  TestSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid())
    fail("socket");
  sockaddr_in addr = ipv4(port, address);
  if (connect(s.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0)
    fail("connect");
  int one = 1;
  // Without this, Nagle's algorithm could hold a small write back until earlier data is
  // acknowledged.
  setsockopt(s.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return s;
}

int TestSocket::port() const
{
  sockaddr_in addr{};
  socklen_t len = sizeof(addr);
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) < 0)
    fail("getsockname");
  return ntohs(addr.sin_port);
}

TestSocket TestSocket::acceptOrNone(int wakeFd) noexcept
{
  try {
    return accept(wakeFd);
  } catch (const std::exception&) {
    return TestSocket();
  }
}

TestSocket TestSocket::accept(int wakeFd)
{
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      fail("poll");
    // Checked before the listener, so a stop wins when both are ready; nothing is read from
    // wakeFd, so this call leaves it readable.
    if (fds[1].revents)
      return TestSocket();
    if (fds[0].revents) {
      TestSocket s(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
      if (!s.valid()) {
        // A client that gave up while queued is no reason to stop serving, so the wait starts
        // again.
        if (errno == EINTR || errno == ECONNABORTED)
          continue;
        fail("accept");
      }
      int one = 1;
      setsockopt(s.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return s;
    }
  }
}

bool TestSocket::readExact(void* buf, size_t n)
{
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = ::read(fd_, p, n);
    if (got < 0 && errno == EINTR)
      continue;
    // Bytes read before the stream ended stay in buf and in received_, though the result is false.
    if (got <= 0)
      return false;
    received_ += static_cast<uint64_t>(got);
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

size_t TestSocket::readSome(void* buf, size_t n)
{
  for (;;) {
    ssize_t got = ::read(fd_, buf, n);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return 0;
    received_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }
}

bool TestSocket::writeAll(const void* buf, size_t n)
{
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE,
    // which by default ends the process.
    ssize_t put = ::send(fd_, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

void TestSocket::shutdown()
{
  if (fd_ >= 0)
    ::shutdown(fd_, SHUT_RDWR);
}

void TestSocket::shutdownWrite()
{
  if (fd_ >= 0)
    ::shutdown(fd_, SHUT_WR);
}

void TestSocket::reset()
{
  if (fd_ < 0)
    return;
  // A reset throws away whatever the peer has not acknowledged yet.
  for (int waited = 0; waited < 5000; waited++) {
    int unacknowledged = 0;
    if (ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0)
      break;
    usleep(1000);
  }
  // Dissolving the association sends the reset at once, where a close would
  // wait for the reads other threads have under way; with linger 0 even the
  // close would send one.
  linger abort{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  sockaddr unspecified{};
  unspecified.sa_family = AF_UNSPEC;
  ::connect(fd_, &unspecified, sizeof(unspecified));
}

} // namespace zortest
