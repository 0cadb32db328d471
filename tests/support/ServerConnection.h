#ifndef TESTS_SUPPORT_SERVERCONNECTION_H
#define TESTS_SUPPORT_SERVERCONNECTION_H

#include "tests/support/EncoderSet.h"
#include "tests/support/FileTransferServer.h"
#include "tests/support/MassStorage.h"
#include "tests/support/FrameCycle.h"
#include "tests/support/MessageLog.h"
#include "tests/support/Rfb5Peer.h"
#include "tests/support/Ra2Server.h"
#include "tests/support/ServerConfig.h"
#include "tests/support/TestSocket.h"
#include "tests/support/UpdateRect.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace zortest {

// The server side of one client connection: the handshake, then reading,
// recording and answering client messages on the server thread, while the
// test pushes messages from its own thread. Messages are encoded under one
// lock and queued; a writer thread of the connection puts them on the wire
// in order, so neither the test nor the reading side ever blocks on a
// client that is not reading (it may run on the test's own thread).
class ServerConnection {
public:
  ServerConnection(TestSocket socket, int index, const ServerConfig& config, Image picture,
                   MessageLog& log);

  ~ServerConnection();

  // Runs on the server thread until the client has gone.
  void run();
  // Hangs up once everything queued before has been written.
  void close();
  // Hangs up at once, dropping what is queued.
  void abort();
  // Hangs up with a reset (no end of stream) once everything queued before
  // has been written and has reached the client.
  void reset();
  // Pushed messages not written yet.
  size_t unsent();
  // settled: the bytes of the client's stream the server has acted on,
  // with nothing of it left to answer (a request held for the server's
  // clock answered); sent: the bytes pushed to the client by then, which
  // the writer puts on the wire in order. Both count from the connection's
  // start, on the wire.
  void progress(uint64_t& settled, uint64_t& sent);

  // ServerInit has been sent and the connection is still up.
  bool inSession() const { return inSession_; }
  bool framed() const { return framed_; }
  WirePixelFormat clientFormat() const;
  Image picture() const;
  void setPicture(const Image& picture);

  // Pushes; throw std::exception for a rectangle the server cannot encode.
  // note: echoKeys, the kind of its UpdateSent record.
  void sendUpdate(const std::vector<UpdateRect>& rects, const std::string& note = "other");
  void sendColourMap(int first, const std::vector<MapEntry>& entries);
  // Type and body in the connection's form: a type byte, or a framed
  // message with a 16-bit type.
  void sendMessage(int type, const Bytes& body);
  void sendRaw(const Bytes& bytes);
  // Framed versions: a message cut into frames of at most framePayload
  // bytes (0: the largest), each queued as a write of its own.
  void sendFramed(int type, const Bytes& body, size_t framePayload);

private:
  bool handshake();
  bool handshakeV5();
  // Version 5.0: the next client message through the security layer.
  bool nextV5(Rfb5Peer::Message& m);
  bool expectV5(int type, Rfb5Peer::Message& m);
  void recordV5(const Rfb5Peer::Message& m);
  bool runRa2(uint8_t type, bool& answerRight);
  // The SSO types' dialogue inside the records, or method 4 of 5.0.
  bool runSso(bool method4, ClientMessage& auth);
  // Through the security type's records once they are on.
  bool readExact(void* buf, size_t n);
  bool refuse(const Bytes& lastWords);
  void sendServerInit();
  // Waits before a handshake or sync reply as the server's lateRepliesMs
  // and oneWriteTicks ask; the lateness the reply may have.
  std::chrono::steady_clock::duration waitToReply();
  void readPlainMessages();
  void readFramedMessages();
  bool readFramedMessage(Bytes& message);
  ClientMessage parse(int type, const Bytes& body) const;
  void handle(int type, const Bytes& body);
  void answerRequest(const ClientMessage& request);
  // Requests answered at once: each on its own, or merged (mergeRequests).
  void answerTogether(const std::vector<ClientMessage>& requests);
  // answerHeldLate: until the client has sent something not read yet, or
  // heldLateWaitMs passed; the request gets the whole of its area then.
  void awaitClient();
  void answerOnceClientActs(const ClientMessage& request);
  // The picture of the request's area within the screen, whatever kind of
  // request it is.
  void sendArea(const ClientMessage& request);
  // echoKeys: a key press draws its box; an incremental request takes the
  // boxes typed since the last, or waits for the next key.
  void echoKey();
  void answerWithEcho();
  // refreshTicks, oneWriteTicks, deferAnswers: the request waits for the
  // thread that answers it when due.
  // from: what was settled before it came.
  void holdRequest(const ClientMessage& request, uint64_t from);
  // refreshTicks: answers the requests that came since the last tick, on
  // its own thread, until stopTicks.
  void tickRefresh();
  // oneWriteTicks, deferAnswers: answers each request when it is due, on
  // its own thread, until stopTicks.
  void answerWhenDue();
  // unaskedBandMs: sends the top band on its own clock, on its own thread;
  // stopTicks ends it too.
  void sendUnaskedBands();
  void stopTicks();
  // The encoding answers go in now; called under mutex_.
  int answerEncoding() const;
  // The rectangles of an answer covering area (fillSolid); under mutex_.
  void appendPicture(std::vector<UpdateRect>& rects, const Rect& area) const;
  // A size change to size, showing the top left of the picture served.
  UpdateRect resizeTo(const std::pair<int, int>& size) const;
  // "Chat" type 2: the input bar the server wants.
  void sendChatFlags(int64_t flags);
  void violation(const std::string& text);
  void record(ClientMessage m);
  // On the server thread once a message is acted on: what it read is
  // handled, unless the security layer holds more.
  void noteHandled();
  // Answers held and due are being given, to requests from this point on.
  void answering(std::optional<uint64_t> from);

  // Where an update is cut, for the modes that write its pieces on their
  // own: where a rectangle's pixels begin (refreshTicks), or where a
  // rectangle begins, after a pause when it starts a band (rectPauseMs).
  struct Cut {
    size_t at;
    bool pause;
  };

  // These hold mutex_.
  Bytes messageBytes(int type, const Bytes& body) const;
  Bytes updateBytes(const std::vector<UpdateRect>& rects, std::vector<Cut>* cuts = nullptr);
  // sendUpdate with mutex_ held.
  void sendUpdateLocked(const std::vector<UpdateRect>& rects, const std::string& note);
  // The map of the client's colour-map format when it has not had it
  // yet (then marked sent), else nothing.
  Bytes takeColourMap();
  Bytes colourMapBytes(int first, const std::vector<MapEntry>& entries) const;

  enum class Then { Nothing, ShutdownWrite, Shutdown, Reset };
  // wait: written that much later than it would be, holding back what is
  // queued after it.
  void write(Bytes bytes, Then then = Then::Nothing, const std::string& note = {},
             std::chrono::milliseconds wait = {});
  void writeShared(FrameCycle::Message bytes);
  // Each piece between the cuts as a write of its own.
  void writePieces(const Bytes& bytes, const std::vector<Cut>& cuts);
  void writeQueued();
  // At throttleKbps; false once the writer is told to stop.
  bool writeThrottled(const Bytes& bytes);
  // When what is written now sets out (latencyMs), and how late past that
  // it may go.
  std::chrono::steady_clock::time_point sendAt() const;
  std::chrono::steady_clock::duration tolerance() const;
  void stopWriter();

  TestSocket socket_;
  const int index_;
  const ServerConfig& config_;
  MessageLog& log_;
  int major_ = 3, minor_ = 8;
  std::atomic<bool> framed_{false};
  // Everything after the key exchange goes through its records; sealed
  // under queueMutex_ so that records leave in their nonce order.
  std::unique_ptr<Ra2Server> ra2_;
  bool sealed_ = false;
  std::atomic<bool> inSession_{false};
  // Bytes of the client's stream handled, as progress tells.
  std::atomic<uint64_t> handled_{0};

  mutable std::mutex mutex_;
  Image picture_;
  WirePixelFormat clientFormat_;
  std::optional<WirePixelFormat> mapSentFor_;
  std::vector<int32_t> clientEncodings_;
  size_t answered_ = 0;
  // resizeFirstWidth: until the new picture goes out, a request is taken
  // as answered by it.
  std::chrono::steady_clock::time_point mergedUntil_;
  std::vector<int32_t> mergedEncodings_;
  // The picture served at the start, whose top left the size changes of
  // resizeOnFormatChange and resizeMappedAnswers show.
  const Image served_;
  // resizeOnFormatChange: the size changes waiting for the sync's reply.
  Bytes heldResizes_;
  // From a format change's flagged request until the new format: bands
  // nobody asked for wait, as the flag tells the server a new format
  // follows the sync's reply.
  bool formatChanging_ = false;
  // resizeMappedAnswers: the size changes sent so far.
  size_t mappedResizes_ = 0;
  // resizeBeforeProbe: its size change has gone.
  bool resizedBeforeProbe_ = false;
  // answerHeldLate (server thread): an incremental request is held; a
  // whole-screen request was answered meanwhile, so the screen changes at
  // the client's next message; the held one was answered then, and the
  // next request waits for the client.
  bool incrementalHeld_ = false;
  bool heldChangeDue_ = false;
  bool answerAfterClient_ = false;
  // unaskedBeforeProbe: the client's encodings before their latest list
  // (under mutex_), and whether its update has gone.
  std::vector<int32_t> earlierEncodings_;
  bool unaskedBeforeProbeSent_ = false;
  // repeatFirstAnswer: the first answer has had its unasked repeat.
  bool repeatedFirst_ = false;
  // lateProbeRowMs: the answers to requests for the whole width of part of
  // the screen so far.
  int stripAnswers_ = 0;
  // echoKeys: keys typed so far, the boxes drawn since the last echo, and
  // whether an incremental request waits for one.
  size_t typed_ = 0;
  std::vector<Rect> echoPending_;
  bool echoAwaited_ = false;
  std::unique_ptr<EncoderSet> encoders_;
  // Server thread only; made at ServerInit for each file-transfer extension
  // announced ("FileTransfer", "Printing"), by name.
  std::map<std::string, std::unique_ptr<FileTransferServer>> fileTransfer_;
  std::unique_ptr<storage::Reader> storageReader_;
  std::unique_ptr<FrameCycle> cycle_;
  // The last whole-screen answer, while the screen and format stay.
  FrameCycle::Message stillScreen_;
  std::vector<Cut> stillScreenCuts_;
  // refreshTicks: the screen changed since the last tick.
  bool screenChanged_ = true;
  bool wholeScreenSent_ = false;
  // Version 5.0: reading on the server thread, protecting under
  // queueMutex_ so that records are sealed in queue order.
  std::unique_ptr<Rfb5Peer> rfb5_;
  std::deque<Rfb5Peer::Message> v5In_;

  struct Outgoing {
    Bytes bytes;
    Then then;
    FrameCycle::Message shared; // sent instead of bytes when set
    std::chrono::steady_clock::time_point due; // latencyMs after it was written
    // Written later than due by more than this, it has lost its pace.
    std::chrono::steady_clock::duration tolerance;
    // echoKeys: the kind of update recorded once it is written.
    std::string note;
  };
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<Outgoing> queue_;
  // Every byte queued so far.
  uint64_t queued_ = 0;
  bool stopWriter_ = false;
  std::thread writer_;

  // The update requests waiting to be answered on the server's own clock,
  // in order of due (refreshTicks: the next tick).
  struct Held {
    ClientMessage request;
    std::chrono::steady_clock::time_point due;
    std::chrono::steady_clock::duration tolerance;
    uint64_t from;
  };
  std::mutex tickMutex_;
  std::condition_variable tickChanged_;
  std::deque<Held> pendingRequests_;
  // While requests taken from there are answered: the first one's from.
  std::optional<uint64_t> answeringFrom_;
  // oneWriteTicks: the next tick's length; deferAnswers: when the last
  // request came (ServerInit before the first), and the last one's due.
  std::chrono::milliseconds tickPeriod_{ServerConfig::kOneWriteTickFirstMs};
  std::chrono::steady_clock::time_point lastRequest_;
  std::chrono::steady_clock::time_point lastDue_;
  bool stopTicks_ = false;
  std::thread ticker_;
  // The server thread's: the waits of oneWriteTicks and deferAnswers.
  std::minstd_rand random_{std::random_device{}()};
  std::mutex unaskedMutex_;
  std::condition_variable unaskedChanged_;
  bool stopUnasked_ = false;
  std::thread unasked_;
};

} // namespace zortest

#endif
