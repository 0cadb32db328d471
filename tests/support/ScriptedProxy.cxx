/*
 * Holds a scripted conversation with each client that connects. The constructor opens a loopback
 * listener and starts a thread, which takes connections one by one, walks the steps of the
 * matching script and collects what the client sends. The test's thread and that thread meet in
 * the fields guarded by mutex_: the recordings, the count of ended scripts, the current socket and
 * the stop flag. The destructor sets the flag, then uses the socket and the pipe to get the thread
 * out of whatever it waits in, and joins it before closing the pipe.
 */
#include "tests/support/ScriptedProxy.h"

#include "tests/support/Pacing.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace zortest {

ScriptedProxy::ScriptedProxy(std::vector<Script> connections)
  : listener_(TestSocket::listenLoopback(0)), scripts_(std::move(connections))
{
  port_ = listener_.port();
  if (pipe(wake_) != 0)
    throw std::runtime_error("pipe");
  thread_ = std::thread([this] { run(); });
}

ScriptedProxy::~ScriptedProxy()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // A thread blocked on the client's socket does not see the pipe, so the socket is shut down
    // too. The lock keeps the pointer good: run() clears it under the same lock before its peer
    // goes out of scope.
    if (current_)
      current_->shutdown();
  }
  (void)!write(wake_[1], "x", 1);
  thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string ScriptedProxy::endpoint() const
{
  return "127.0.0.1:" + std::to_string(port_);
}

bool ScriptedProxy::waitScripts(size_t n)
{
  std::unique_lock<std::mutex> lock(mutex_);
  // On a timeout the result is the condition's last value, so false means fewer than n scripts had
  // ended after five seconds.
  return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return finished_ >= n; });
}

std::string ScriptedProxy::received(size_t i)
{
  std::lock_guard<std::mutex> lock(mutex_);
  return i < received_.size() ? received_[i] : std::string();
}

size_t ScriptedProxy::accepted()
{
  std::lock_guard<std::mutex> lock(mutex_);
  // The entry is added as a script starts, so the one still running counts here but not in
  // finished().
  return received_.size();
}

size_t ScriptedProxy::finished()
{
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

void ScriptedProxy::run()
{
  for (const Script& script : scripts_) {
    TestSocket peer = listener_.accept(wake_[0]);
    if (!peer.valid())
      return;
    size_t index;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The destructor may have run since accept() returned, when current_ was still null and
      // there was nothing to shut down. Without this check the script could block and the join
      // would hang.
      if (stopping_)
        return;
      current_ = &peer;
      index = received_.size();
      received_.emplace_back();
    }
    std::string got;
    play(peer, script, index, got);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = nullptr;
    received_[index] = got;
    finished_++;
    changed_.notify_all();
  }
}

bool ScriptedProxy::play(TestSocket& peer, const Script& script, size_t index, std::string& got)
{
  for (const Step& step : script) {
    switch (step.kind) {
    case Step::Read: {
      std::string buf(step.count, '\0');
      if (!peer.readExact(&buf[0], buf.size()))
        return false;
      got += buf;
      break;
    }
    case Step::ReadHeader: {
      char c;
      size_t start = got.size();
      // Compares at most the last four bytes read by this step, so the end of an earlier step
      // cannot complete the empty line. Reading singly leaves whatever follows the header for the
      // next step.
      while (got.compare(got.size() - std::min<size_t>(4, got.size() - start),
                         std::string::npos, "\r\n\r\n") != 0) {
        if (!peer.readExact(&c, 1))
          return false;
        got += c;
      }
      break;
    }
    case Step::ReadSocks5Credentials: {
      // The version, then the user name and the password, each after its
      // length.
      char byte;
      if (!peer.readExact(&byte, 1))
        return false;
      got += byte;
      for (int field = 0; field < 2; field++) {
        if (!peer.readExact(&byte, 1))
          return false;
        got += byte;
        // The cast matters for lengths above 127: the byte 0xC8 must give 200, not a negative
        // number turned into a huge size.
        std::string text(static_cast<unsigned char>(byte), '\0');
        if (!text.empty() && !peer.readExact(&text[0], text.size()))
          return false;
        got += text;
      }
      break;
    }
    case Step::Send:
      if (!peer.writeAll(step.bytes.data(), step.bytes.size()))
        return false;
      break;
    case Step::SendBytewise:
      for (char c : step.bytes) {
        if (!peer.writeAll(&c, 1))
          return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      break;
    case Step::Close:
      peer.shutdown();
      return true;
    case Step::ReadToEnd: {
      char c;
      while (peer.readExact(&c, 1))
        got += c;
      break;
    }
    case Step::Forward:
      {
        // Readable while the relay runs.
        std::lock_guard<std::mutex> lock(mutex_);
        received_[index] = got;
      }
      relay(peer, static_cast<int>(step.count), step.bytes);
      return true;
    }
  }
  return true;
}

void ScriptedProxy::relay(TestSocket& peer, int port, const std::string& address)
{
  TestSocket server;
  try {
    server = TestSocket::connectLoopback(port, address.c_str());
  } catch (const std::runtime_error&) {
    peer.shutdown();
    return;
  }
  // A proxy passes bytes on as they come, on a busy machine too.
  paceThisThread();
  TestSocket* ends[2] = {&peer, &server};
  char buf[16384];
  for (;;) {
    pollfd fds[2] = {{peer.fd(), POLLIN, 0}, {server.fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    bool open = true;
    for (int i = 0; i < 2 && open; i++) {
      // Tests for any event, not just POLLIN, so that a hangup or error also reaches readSome()
      // and ends the loop.
      if (!fds[i].revents)
        continue;
      size_t n = ends[i]->readSome(buf, sizeof(buf));
      open = n > 0 && ends[1 - i]->writeAll(buf, n);
    }
    if (!open)
      break;
  }
  peer.shutdown();
  server.shutdown();
}

bool socks5Credentials(const std::string& received, std::string& user, std::string& password)
{
  // The greeting: version, count, methods; then version 1 and the two.
  if (received.size() < 2)
    return false;
  // A greeting of 05 02 00 02 gives at = 2 + 2 = 4, the first byte after the methods, where the
  // request's version must stand.
  size_t at = 2 + static_cast<unsigned char>(received[1]);
  std::string* fields[] = {&user, &password};
  if (at >= received.size() || received[at] != 1)
    return false;
  at++;
  for (std::string* field : fields) {
    if (at >= received.size())
      return false;
    size_t length = static_cast<unsigned char>(received[at++]);
    // Compares with what is left, which cannot wrap since at is at most the size. A password cut
    // short returns false with user already assigned.
    if (received.size() - at < length)
      return false;
    field->assign(received, at, length);
    at += length;
  }
  return true;
}

} // namespace zortest
