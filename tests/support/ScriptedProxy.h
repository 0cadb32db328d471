#ifndef TESTS_SUPPORT_SCRIPTEDPROXY_H
#define TESTS_SUPPORT_SCRIPTEDPROXY_H

#include "tests/support/TestSocket.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zortest {

// A proxy on 127.0.0.1 that plays one script per accepted connection, in
// order, on a thread of its own: it reads what a test expects the client
// to send (recording it) and answers with scripted bytes, and may then
// pass the connection on to a server. SOCKS5 and HTTP CONNECT scripts are
// both sequences of these steps.
class ScriptedProxy {
public:
  struct Step {
    enum Kind { Read, ReadHeader, ReadSocks5Credentials, Send, SendBytewise, Close, ReadToEnd, Forward };
    Kind kind;
    size_t count; // Read: bytes; Forward: the port
    std::string bytes; // Send: the bytes; Forward: the address
  };
  typedef std::vector<Step> Script;

  // Reads exactly n bytes.
  static Step read(size_t n) { return {Step::Read, n, ""}; }
  // Reads up to and including the empty line that ends an HTTP header.
  static Step readHeader() { return {Step::ReadHeader, 0, ""}; }
  // Reads a SOCKS5 user name and password request by its own lengths,
  // whatever they are.
  static Step readSocks5Credentials() { return {Step::ReadSocks5Credentials, 0, ""}; }
  static Step send(const std::string& b) { return {Step::Send, 0, b}; }
  // One write per byte, so the client sees the answer in pieces.
  static Step sendBytewise(const std::string& b) { return {Step::SendBytewise, 0, b}; }
  static Step close() { return {Step::Close, 0, ""}; }
  // Reads until the client closes.
  static Step readToEnd() { return {Step::ReadToEnd, 0, ""}; }
  // Connects to address:port (a line's far end, say) and relays bytes
  // both ways, unrecorded, until either side closes; then closes both.
  static Step forward(int port, const std::string& address = "127.0.0.1")
  {
    return {Step::Forward, static_cast<size_t>(port), address};
  }

  explicit ScriptedProxy(std::vector<Script> connections);
  ~ScriptedProxy();
  ScriptedProxy(const ScriptedProxy&) = delete;
  ScriptedProxy& operator=(const ScriptedProxy&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string endpoint() const;

  // Waits (a few seconds at most) until n scripts have ended.
  bool waitScripts(size_t n);
  // What the client sent on connection i (script order): once its script
  // has ended, or has begun to forward.
  std::string received(size_t i);
  size_t accepted();
  size_t finished();

private:
  void run();
  bool play(TestSocket& peer, const Script& script, size_t index, std::string& got);
  static void relay(TestSocket& peer, int port, const std::string& address);

  TestSocket listener_;
  int port_;
  int wake_[2];
  std::vector<Script> scripts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
  size_t finished_ = 0;
  TestSocket* current_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

// The user name and password a SOCKS5 client sent, from what it sent
// from its greeting on; false when that holds no whole request of them.
bool socks5Credentials(const std::string& received, std::string& user, std::string& password);

// Bytes written as text: "\x05\x00" and so on, with embedded NULs.
inline std::string bytes(std::initializer_list<unsigned char> list)
{
  return std::string(list.begin(), list.end());
}

} // namespace zortest

#endif
