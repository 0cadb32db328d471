#include "tests/support/LoopbackTunnel.h"

#include "tests/support/Pacing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zortest {

namespace {

// One direction of a carried connection: what was read from `from` and
// not yet written to `to`. It reads again only once that is all written,
// so a reader that stalls holds the writer back as the connection itself
// would. Its buffer is its own for good: a copy allocates nothing, so it
// never waits on an allocator's lock an ordinary thread holds.
struct Way {
  Way(int from, int to, size_t pieceBytes = 0) : from(from), to(to), pieceBytes(pieceBytes), buf(262144) {}

  int from;
  int to;
  size_t pieceBytes;
  std::vector<char> buf;
  size_t filled = 0;
  size_t written = 0;
  // Bytes read in all.
  size_t carried = 0;
  bool ended = false;

  bool wantsRead() const { return !ended && filled == 0; }
  bool wantsWrite() const { return filled > 0; }

  // False when the connection is over.
  bool read()
  {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0)
      return errno == EAGAIN || errno == EINTR;
    if (n == 0) {
      ended = true;
      ::shutdown(to, SHUT_WR);
      return true;
    }
    filled = static_cast<size_t>(n);
    carried += filled;
    written = 0;
    return write();
  }

  bool write()
  {
    size_t left = filled - written;
    ssize_t n = ::send(to, buf.data() + written, pieceBytes > 0 ? std::min(left, pieceBytes) : left, MSG_NOSIGNAL);
    if (n < 0)
      return errno == EAGAIN || errno == EINTR;
    written += static_cast<size_t>(n);
    if (written == filled)
      filled = written = 0;
    else if (pieceBytes > 0)
      return write();
    return true;
  }
};

void setNonBlocking(int fd)
{
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

LoopbackTunnel::LoopbackTunnel(std::string serverAddress, int serverPort, Stall stall)
  : serverAddress_(std::move(serverAddress)), serverPort_(serverPort), stall_(stall),
    listener_(TestSocket::listenLoopback(0))
{
  port_ = listener_.port();
  if (pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  acceptor_ = std::thread([this] { accept(); });
}

LoopbackTunnel::~LoopbackTunnel()
{
  stopping_ = true;
  (void)!write(wake_[1], "x", 1);
  acceptor_.join();
  for (std::thread& carrier : carriers_)
    carrier.join();
  close(wake_[0]);
  close(wake_[1]);
}

void LoopbackTunnel::accept()
{
  while (!stopping_) {
    TestSocket client = listener_.acceptOrNone(wake_[0]);
    if (!client.valid())
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    carriers_.emplace_back([this, c = std::move(client)]() mutable { carry(std::move(c)); });
  }
}

void LoopbackTunnel::carry(TestSocket client)
{
  // A tunnel copies as soon as bytes come, on a busy machine too.
  paceThisThread();
  TestSocket server;
  try {
    server = TestSocket::connectLoopback(serverPort_, serverAddress_.c_str());
  } catch (const std::runtime_error&) {
    return;
  }
  setNonBlocking(client.fd());
  setNonBlocking(server.fd());
  if (stall_.nagle) {
    int off = 0;
    setsockopt(client.fd(), IPPROTO_TCP, TCP_NODELAY, &off, sizeof(off));
  }
  Way ways[2] = {Way(client.fd(), server.fd()), Way(server.fd(), client.fd(), stall_.pieceBytes)};
  using Clock = std::chrono::steady_clock;
  Clock::time_point asideUntil;
  while (!stopping_ && !(ways[0].ended && ways[1].ended)) {
    pollfd fds[3] = {{client.fd(), 0, 0}, {server.fd(), 0, 0}, {wake_[0], POLLIN, 0}};
    const bool aside = Clock::now() < asideUntil;
    for (int i = 0; i < 2; i++) {
      if (ways[i].wantsRead() && !(aside && i == 1))
        fds[i].events |= POLLIN;
      if (ways[1 - i].wantsWrite() && !(aside && i == 0))
        fds[i].events |= POLLOUT;
      // A socket hung up would wake the poll at once with nothing to do.
      if (fds[i].events == 0)
        fds[i].fd = -1;
    }
    int timeout = aside ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             asideUntil - Clock::now()).count()) + 1
                        : -1;
    if (poll(fds, 3, timeout) < 0 && errno != EINTR)
      return;
    if (fds[2].revents)
      return;
    for (int i = 0; i < 2; i++) {
      bool open = true;
      const bool towardClient = i == 1;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR) && ways[i].wantsRead() &&
          !(towardClient && Clock::now() < asideUntil)) {
        size_t before = ways[0].carried;
        open = ways[i].read();
        if (!towardClient && stall_.stallMs > 0 && ways[0].carried != before)
          asideUntil = Clock::now() + std::chrono::milliseconds(stall_.stallMs);
      }
      if (open && fds[i].revents & (POLLOUT | POLLERR) && ways[1 - i].wantsWrite() &&
          !(!towardClient && Clock::now() < asideUntil))
        open = ways[1 - i].write();
      if (!open)
        return;
    }
  }
}

} // namespace zortest
