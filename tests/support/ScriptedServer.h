#ifndef TESTS_SUPPORT_SCRIPTEDSERVER_H
#define TESTS_SUPPORT_SCRIPTEDSERVER_H

#include "tests/support/MessageLog.h"
#include "tests/support/ServerConfig.h"
#include "tests/support/TestSocket.h"
#include "tests/support/UpdateRect.h"

#include <memory>
#include <mutex>
#include <thread>

namespace zortest {

class ServerConnection;

// An RFB server for tests, on 127.0.0.1 (or config.listenAddress) and its
// own thread. It runs the handshake the configuration describes, records
// every client message (see ClientMessage) and answers update requests by
// itself; the test pushes anything else at any time. It speaks 3.3, 3.7, 3.8 and, framed,
// 4.0 and 4.1, after the version the client answers with.
// Its threads run ahead of ordinary work where the process may, and note
// in the ledger of Pacing.h each time they fall behind the server's own
// schedule (its rate, latency, ticks, defers, pauses, late replies).
//
//   ScriptedServer server(config);
//   ... connect the client to server.port() ...
//   auto key = server.waitFor(is(ClientMessage::Kind::KeyEvent));
//   server.sendUpdate({UpdateRect::picture({0, 0, 64, 64}, encoding::ZRLE)});
class ScriptedServer {
public:
  // Listens at once (port 0: any free port); throws std::runtime_error.
  explicit ScriptedServer(ServerConfig config = {}, int port = 0);
  // Hangs up on the current client and stops the thread.
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return port_; }
  const ServerConfig& config() const { return config_; }

  // Records of every client so far, in arrival order.
  std::vector<ClientMessage> messages() const { return log_.all(); }
  size_t count(const Predicate& match) const { return log_.count(match); }
  std::optional<ClientMessage> waitFor(const Predicate& match, Timeout timeout = kDefaultTimeout) const
  {
    return log_.waitFor(match, timeout);
  }
  std::vector<ClientMessage> waitForCount(const Predicate& match, size_t n,
                                          Timeout timeout = kDefaultTimeout) const
  {
    return log_.waitForCount(match, n, timeout);
  }
  // True once a client has received ServerInit and is still connected.
  bool waitForSession(Timeout timeout = kDefaultTimeout) const;
  // Number of clients accepted so far.
  int connectionCount() const;

  // Pushes to the current client. Each waits for a session (up to the
  // default timeout) and throws std::runtime_error without one. They return
  // once the message is encoded and queued: a connection's writer thread
  // sends everything in order, so a test may push more than the socket
  // holds while the client runs on the test's own thread.
  void sendUpdate(const std::vector<UpdateRect>& rects);
  void sendPicture(const Rect& r, int encoding);
  void sendFullPicture(int encoding);
  void sendColourMap(int first, const std::vector<MapEntry>& entries);
  void sendBell();
  void sendCutText(const std::string& text);
  // Framed versions only (plain ones have no such messages).
  void sendSync(uint32_t id, bool reply);
  void sendExtensionEnable(const std::string& name, bool on);
  void sendExtensionMessage(const std::string& name, const Bytes& body);
  // A "MStorage" request (see MassStorage.h), in frames of at most
  // framePayload bytes each (0: as large as frames go), each frame written
  // on its own.
  void sendStorageRequest(const Bytes& body, size_t framePayload = 0);
  // The close message; the connection stays open.
  void sendClose(const std::string& text, bool flag1, bool flag2, const std::string& typeName);
  // Any message in the connection's form (type byte, or framed with a
  // 16-bit type), and bytes exactly as given.
  void sendMessage(int type, const Bytes& body);
  void sendRaw(const Bytes& bytes);
  // Hangs up on the current client once everything pushed before is sent.
  void closeConnection();
  // The same with a reset and no end of stream before it (as a server that
  // closes with SO_LINGER 0), once the client has received everything.
  void resetConnection();
  // Messages pushed to the current client and not written yet (0 without
  // one): a test pushing without pause keeps the queue short with it.
  size_t unsent() const;

  // How far the current client's session has gone, for a test that waits
  // until the client has taken what the server sent (see
  // tests/e2e/Channel.h): the bytes of the client's stream the server has
  // acted on, its answers included (a request held for the server's clock
  // counts once answered), and the bytes pushed to the client by then, on
  // the wire from the connection's start. connection: the client's number
  // (from 0), -1 while no client is in session.
  struct Progress {
    int connection = -1;
    uint64_t settled = 0;
    uint64_t sent = 0;
    // "PROGRESS <connection> <settled> <sent>", as the program prints it,
    // and back; false for another line.
    std::string line() const;
    static bool parse(const std::string& line, Progress& out);
  };
  Progress progress() const;

  // The picture updates are taken from: for later clients too.
  void setImage(const Image& image);
  Image image() const;
  // The current client's pixel format (the server's until it sets one).
  WirePixelFormat clientFormat() const;

private:
  void serve();
  std::shared_ptr<ServerConnection> session();
  std::shared_ptr<ServerConnection> current() const;

  ServerConfig config_;
  MessageLog log_;
  TestSocket listener_;
  int port_ = 0;
  int wake_[2] = {-1, -1};

  mutable std::mutex mutex_;
  Image image_;
  std::shared_ptr<ServerConnection> current_;
  int accepted_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace zortest

#endif
