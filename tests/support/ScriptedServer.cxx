/*
 * Accepts clients on a thread of its own and runs one ServerConnection at a time, while the test's
 * thread pushes messages into the current one. Most pushes build a body with WireWriter and pass
 * through sendMessage() to session(), which waits until the handshake is over. The current
 * connection, the picture, the accept count and the stop flag are shared under mutex_. Callers
 * copy the shared pointer under the lock and use it after letting go, so a connection outlives its
 * replacement for as long as someone works with it.
 */
#include "tests/support/ScriptedServer.h"

#include "tests/support/MassStorage.h"
#include "tests/support/Pacing.h"
#include "tests/support/ServerConnection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zortest {

namespace {

enum { kBell = 2, kServerCutText = 3, kExtensionEnable = 17, kExtensionMessage = 18,
       kClose = 19, kSync = 20 };

} // namespace

ScriptedServer::ScriptedServer(ServerConfig config, int port)
  : config_(std::move(config)), log_(config_.onMessage)
{
  // Each flag adds 0 or 1, so a sum above 1 means at least two of these modes were set.
  if (config_.refreshTicks + config_.oneWriteTicks + config_.deferAnswers > 1)
    throw std::runtime_error("refresh ticks, one-write ticks and deferred answers do not combine");
  image_ = config_.image.empty() ? Image::testPattern(config_.width, config_.height) : config_.image;
  listener_ = TestSocket::listenLoopback(port, config_.listenAddress.c_str());
  port_ = listener_.port();
  if (pipe2(wake_, O_CLOEXEC) < 0)
    throw std::runtime_error(std::string("pipe: ") + strerror(errno));
  // Started last, because serve() uses the listener, the pipe and the picture straight away.
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
  std::shared_ptr<ServerConnection> conn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    conn = current_;
  }
  char byte = 0;
  if (write(wake_[1], &byte, 1) < 0) {
    // The thread then ends when its client goes.
  }
  // The pipe ends a wait for the next client; this is for a thread that is inside run() instead.
  // Both have to come before the join.
  if (conn)
    conn->abort();
  thread_.join();
  close(wake_[0]);
  close(wake_[1]);
}

void ScriptedServer::serve()
{
  // Its replies and answers at once are part of the pace a test sets up.
  if (config_.paced())
    paceThisThread();
  for (int i = 0; config_.connections == 0 || i < config_.connections; i++) {
    TestSocket client = listener_.acceptOrNone(wake_[0]);
    if (!client.valid())
      return;
    std::shared_ptr<ServerConnection> conn;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked under the lock that publishes current_: either the destructor finds this
      // connection and aborts it, or the thread sees the flag and leaves.
      if (stopping_)
        return;
      conn = std::make_shared<ServerConnection>(std::move(client), i, config_, image_, log_);
      // Stays set after run() returns, until another client replaces it, so a non-null pointer
      // does not mean a live session; inSession() tells.
      current_ = conn;
      accepted_++;
    }
    // waitForSession() waits in the log for something that is no record, so the log is told when a
    // client comes and again when it goes. mutex_ is free by now, as that condition takes it
    // through current().
    log_.notify();
    conn->run();
    log_.notify();
  }
}

std::shared_ptr<ServerConnection> ScriptedServer::current() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

bool ScriptedServer::waitForSession(Timeout timeout) const
{
  return log_.waitUntil(
    [this] {
      std::shared_ptr<ServerConnection> conn = current();
      return conn && conn->inSession();
    },
    timeout);
}

int ScriptedServer::connectionCount() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::shared_ptr<ServerConnection> ScriptedServer::session()
{
  if (!waitForSession())
    throw std::runtime_error("no client session to send to");
  return current();
}

void ScriptedServer::sendUpdate(const std::vector<UpdateRect>& rects)
{
  session()->sendUpdate(rects);
}

void ScriptedServer::sendPicture(const Rect& r, int encoding)
{
  sendUpdate({UpdateRect::picture(r, encoding)});
}

void ScriptedServer::sendFullPicture(int encoding)
{
  // The area comes from the connection's own picture, not from image_. session() is asked again
  // inside sendUpdate().
  sendPicture(session()->picture().bounds(), encoding);
}

void ScriptedServer::sendColourMap(int first, const std::vector<MapEntry>& entries)
{
  session()->sendColourMap(first, entries);
}

void ScriptedServer::sendBell()
{
  sendMessage(kBell, {});
}

void ScriptedServer::sendCutText(const std::string& text)
{
  sendMessage(kServerCutText, WireWriter().zeros(3).string32(text).take());
}

void ScriptedServer::sendSync(uint32_t id, bool reply)
{
  sendMessage(kSync, WireWriter().u32(id).u8(reply).take());
}

void ScriptedServer::sendExtensionEnable(const std::string& name, bool on)
{
  sendMessage(kExtensionEnable, WireWriter().string8(name).u8(on).take());
}

void ScriptedServer::sendExtensionMessage(const std::string& name, const Bytes& body)
{
  sendMessage(kExtensionMessage, WireWriter().string8(name).bytes(body).take());
}

void ScriptedServer::sendStorageRequest(const Bytes& body, size_t framePayload)
{
  // Bypasses sendMessage() because only sendFramed() takes a frame size.
  session()->sendFramed(kExtensionMessage, WireWriter().string8(storage::kRequestName).bytes(body).take(),
                        framePayload);
}

void ScriptedServer::sendClose(const std::string& text, bool flag1, bool flag2,
                               const std::string& typeName)
{
  sendMessage(kClose, WireWriter().string8(text).u8(flag1).u8(flag2).string8(typeName).take());
}

void ScriptedServer::sendMessage(int type, const Bytes& body)
{
  session()->sendMessage(type, body);
}

void ScriptedServer::sendRaw(const Bytes& bytes)
{
  session()->sendRaw(bytes);
}

void ScriptedServer::closeConnection()
{
  // Uses current() rather than session(): it neither waits nor throws, does nothing before the
  // first client, and also reaches one still in its handshake.
  if (std::shared_ptr<ServerConnection> conn = current())
    conn->close();
}

void ScriptedServer::resetConnection()
{
  if (std::shared_ptr<ServerConnection> conn = current())
    conn->reset();
}

size_t ScriptedServer::unsent() const
{
  std::shared_ptr<ServerConnection> conn = current();
  return conn ? conn->unsent() : 0;
}

ScriptedServer::Progress ScriptedServer::progress() const
{
  Progress p;
  std::shared_ptr<ServerConnection> conn;
  int index;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    conn = current_;
    // Read together with current_ so that number and connection belong to the same client: with
    // three accepted, the current one is number 2.
    index = accepted_ - 1;
  }
  if (conn && conn->inSession()) {
    conn->progress(p.settled, p.sent);
    p.connection = index;
  }
  return p;
}

std::string ScriptedServer::Progress::line() const
{
  return "PROGRESS " + std::to_string(connection) + " " + std::to_string(settled) + " " + std::to_string(sent);
}

bool ScriptedServer::Progress::parse(const std::string& line, Progress& out)
{
  unsigned long long settled = 0, sent = 0;
  int connection = -1, end = 0;
  // %n stores how many characters were read and is not counted in the 3. "PROGRESS 0 12 34" gives
  // end = 16, its whole size; with " x" after it end is still 16 but the size 18, so the line is
  // refused. out is untouched on failure.
  if (sscanf(line.c_str(), "PROGRESS %d %llu %llu%n", &connection, &settled, &sent, &end) != 3 ||
      static_cast<size_t>(end) != line.size())
    return false;
  out = {connection, settled, sent};
  return true;
}

void ScriptedServer::setImage(const Image& image)
{
  std::shared_ptr<ServerConnection> conn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the same lock that serve() holds while it builds a connection, so a client
    // arriving now either starts with the new picture or is the conn that gets it below.
    image_ = image;
    conn = current_;
  }
  if (conn)
    conn->setPicture(image);
}

Image ScriptedServer::image() const
{
  std::shared_ptr<ServerConnection> conn = current();
  if (conn)
    return conn->picture();
  // Reached only before the first client is accepted, since current_ is not cleared afterwards.
  std::lock_guard<std::mutex> lock(mutex_);
  return image_;
}

WirePixelFormat ScriptedServer::clientFormat() const
{
  std::shared_ptr<ServerConnection> conn = current();
  return conn ? conn->clientFormat() : config_.format;
}

} // namespace zortest
