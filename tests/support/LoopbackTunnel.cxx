#include "tests/support/LoopbackTunnel.h"

#include "tests/support/Pacing.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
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

// How a direction frames what it carries: as it comes, into framed
// packets of at most a lump (the far end of a tunnel with lumps), or back
// out of them (its near end).
enum class Framing { None, Pack, Unpack };

// A framed packet's header: its payload's length, in network order.
constexpr size_t kHeader = 4;

// One direction of a carried connection: what was read from `from` and
// not yet written to `to`. It reads again only once that is all written,
// so a reader that stalls holds the writer back as the connection itself
// would. Its buffers are its own for good: a copy allocates nothing, so it
// never waits on an allocator's lock an ordinary thread holds.
struct Way {
  Way(int from, int to, size_t pieceBytes = 0, Framing framing = Framing::None, size_t lumpBytes = 0)
    : from(from), to(to), pieceBytes(pieceBytes), framing(framing), lumpBytes(lumpBytes),
      buf(std::max<size_t>(262144, lumpBytes + kHeader)), frames(framing == Framing::Unpack ? buf.size() : 0)
  {
  }

  int from;
  int to;
  size_t pieceBytes;
  Framing framing;
  size_t lumpBytes;
  std::vector<char> buf;
  size_t filled = 0;
  size_t written = 0;
  // Unpack: what was read that is not yet whole packets.
  std::vector<char> frames;
  size_t framed = 0;
  // Bytes read in all.
  size_t carried = 0;
  bool ended = false;

  bool wantsRead() const { return !ended && filled == 0; }
  bool wantsWrite() const { return filled > 0; }

  // False when the connection is over.
  bool read()
  {
    ssize_t n;
    if (framing == Framing::Pack)
      n = ::read(from, buf.data() + kHeader, lumpBytes);
    else if (framing == Framing::Unpack)
      n = ::read(from, frames.data() + framed, frames.size() - framed);
    else
      n = ::read(from, buf.data(), buf.size());
    if (n < 0)
      return errno == EAGAIN || errno == EINTR;
    if (n == 0) {
      ended = true;
      ::shutdown(to, SHUT_WR);
      return true;
    }
    carried += static_cast<size_t>(n);
    written = 0;
    if (framing == Framing::Pack) {
      const uint32_t length = htonl(static_cast<uint32_t>(n));
      memcpy(buf.data(), &length, kHeader);
      filled = kHeader + static_cast<size_t>(n);
    } else if (framing == Framing::Unpack) {
      framed += static_cast<size_t>(n);
      if (!unpack())
        return false;
      if (filled == 0)
        return true;
    } else {
      filled = static_cast<size_t>(n);
    }
    return write();
  }

  // Moves the payloads of the whole packets read on to be written, all at
  // once as a forward's client does with those it has read together; false
  // on a packet that could never come whole.
  bool unpack()
  {
    size_t at = 0;
    while (framed - at >= kHeader) {
      uint32_t length;
      memcpy(&length, frames.data() + at, kHeader);
      length = ntohl(length);
      if (length == 0 || length > frames.size() - kHeader)
        return false;
      if (framed - at - kHeader < length)
        break;
      memcpy(buf.data() + filled, frames.data() + at + kHeader, length);
      filled += length;
      at += kHeader + length;
    }
    memmove(frames.data(), frames.data() + at, framed - at);
    framed -= at;
    return true;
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

// Carries both ways of a connection until both have ended or wake is
// readable: ways[0] from the end nearer the client, ways[1] toward it,
// whose bytes wait stallMs (0: never) after each thing the nearer end sent.
void relay(Way (&ways)[2], int stallMs, const std::atomic<bool>& stopping, int wake)
{
  const int near = ways[0].from, far = ways[1].from;
  setNonBlocking(near);
  setNonBlocking(far);
  using Clock = std::chrono::steady_clock;
  Clock::time_point asideUntil;
  while (!stopping && !(ways[0].ended && ways[1].ended)) {
    pollfd fds[3] = {{near, 0, 0}, {far, 0, 0}, {wake, POLLIN, 0}};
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
      const bool towardNear = i == 1;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR) && ways[i].wantsRead() &&
          !(towardNear && Clock::now() < asideUntil)) {
        size_t before = ways[0].carried;
        open = ways[i].read();
        if (!towardNear && stallMs > 0 && ways[0].carried != before)
          asideUntil = Clock::now() + std::chrono::milliseconds(stallMs);
      }
      if (open && fds[i].revents & (POLLOUT | POLLERR) && ways[1 - i].wantsWrite() &&
          !(!towardNear && Clock::now() < asideUntil))
        open = ways[1 - i].write();
      if (!open)
        return;
    }
  }
}

} // namespace

LoopbackTunnel::LoopbackTunnel(std::string serverAddress, int serverPort, Stall stall, AtFarEnd atFarEnd)
  : serverAddress_(std::move(serverAddress)), serverPort_(serverPort), stall_(stall), atFarEnd_(std::move(atFarEnd)),
    listener_(TestSocket::listenLoopback(0))
{
  port_ = listener_.port();
  if (stall_.lumpBytes > 0) {
    if (!atFarEnd_ || stall_.lumpBytes > UINT32_MAX)
      throw std::runtime_error("a tunnel with lumps needs its far end beside the server");
    atFarEnd_([&] { farListener_ = TestSocket::listenLoopback(0, serverAddress_.c_str()); });
  }
  if (pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  acceptor_ = std::thread([this] { accept(listener_, false); });
  if (farListener_.valid())
    farAcceptor_ = std::thread([this] { accept(farListener_, true); });
}

LoopbackTunnel::~LoopbackTunnel()
{
  stopping_ = true;
  (void)!write(wake_[1], "x", 1);
  acceptor_.join();
  if (farAcceptor_.joinable())
    farAcceptor_.join();
  for (std::thread& carrier : carriers_)
    carrier.join();
  close(wake_[0]);
  close(wake_[1]);
}

void LoopbackTunnel::accept(TestSocket& listener, bool farEnd)
{
  while (!stopping_) {
    TestSocket client = listener.acceptOrNone(wake_[0]);
    if (!client.valid())
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    carriers_.emplace_back([this, farEnd, c = std::move(client)]() mutable {
      if (farEnd)
        carryFarEnd(std::move(c));
      else
        carry(std::move(c));
    });
  }
}

void LoopbackTunnel::carry(TestSocket client)
{
  // A tunnel copies as soon as bytes come, on a busy machine too.
  paceThisThread();
  TestSocket server;
  try {
    const int port = farListener_.valid() ? farListener_.port() : serverPort_;
    server = TestSocket::connectLoopback(port, serverAddress_.c_str());
  } catch (const std::runtime_error&) {
    return;
  }
  if (stall_.nagle) {
    int off = 0;
    setsockopt(client.fd(), IPPROTO_TCP, TCP_NODELAY, &off, sizeof(off));
  }
  Way ways[2] = {Way(client.fd(), server.fd()),
                 Way(server.fd(), client.fd(), stall_.pieceBytes,
                     stall_.lumpBytes > 0 ? Framing::Unpack : Framing::None, stall_.lumpBytes)};
  relay(ways, stall_.stallMs, stopping_, wake_[0]);
}

void LoopbackTunnel::carryFarEnd(TestSocket line)
{
  paceThisThread();
  TestSocket server;
  try {
    atFarEnd_([&] { server = TestSocket::connectLoopback(serverPort_, serverAddress_.c_str()); });
  } catch (const std::runtime_error&) {
    return;
  }
  Way ways[2] = {Way(line.fd(), server.fd()), Way(server.fd(), line.fd(), 0, Framing::Pack, stall_.lumpBytes)};
  relay(ways, 0, stopping_, wake_[0]);
}

} // namespace zortest
