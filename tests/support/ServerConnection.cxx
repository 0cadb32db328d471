/*
 * Plays the server's side of one remote-framebuffer connection by script, from the version line to
 * the disconnect. The thread in run() does the handshake, then reads messages, which go through
 * parse() and handle() to an answer and into the log. Requests are answered there or held for a
 * ticker thread, and a further thread may send bands nobody asked for. Output from these threads
 * passes through one queue, which a writer thread empties when each entry falls due. mutex_ guards
 * picture, format and encodings, queueMutex_ the queue and its sealing; where both are held,
 * mutex_ is taken first.
 */
#include "tests/support/ServerConnection.h"

#include "tests/support/RsaTestKeys.h"
#include "tests/support/ArdServer.h"
#include "tests/support/Deflater.h"
#include "tests/support/Pacing.h"
#include "tests/support/WireReader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>

namespace zortest {

namespace {

// Client messages larger than this are refused rather than buffered.
constexpr size_t kMaxMessage = 64 * 1024 * 1024;
// Fits the 15-bit length of a frame header, whose top bit, 0x8000, marks the last frame of a
// message.
constexpr size_t kMaxFramePayload = 32766;

// Types up to 6 are read on plain and framed connections alike; those from 16 on are parsed on
// framed ones, and readPlainMessages() treats them as unknown.
enum ClientType {
  kSetPixelFormat = 0, kSetEncodings = 2, kUpdateRequest = 3, kKeyEvent = 4, kPointerEvent = 5,
  kClientCutText = 6, kClientInit = 16, kExtensionEnable = 17, kExtensionMessage = 18,
  kClose = 19, kSync = 20,
};

// A plain update is a single kFramebufferUpdate that counts its rectangles. A framed one is
// kUpdateStart, a message for each rectangle with the encoding in its type, then kUpdateEnd.
enum ServerType {
  kFramebufferUpdate = 0, kColourMap = 1, kBell = 2, kServerCutText = 3,
  kUpdateStart = 4, kUpdateEnd = 5, kServerInit = 16,
};

// Tells a thread that waits on changed to stop, and waits for it to end.
void stopThread(std::mutex& mutex, std::condition_variable& changed, bool& stop, std::thread& thread)
{
  {
    // Set under the waiter's mutex, so that the flag cannot change between its test of the
    // predicate and its going to sleep, which would lose the wake-up.
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  // One thread waits on each of these conditions, so one wake-up is enough.
  changed.notify_one();
  // Not joinable when the thread was not started for this configuration, or when run() has joined
  // it already and the destructor comes here again.
  if (thread.joinable())
    thread.join();
}

using Clock = std::chrono::steady_clock;

// What the server writes at once is late past this. Real servers and
// paths jitter by a few milliseconds (a real server's replies on loopback
// take 0.4-1.4 ms, and 10 ms on a busy machine, where the viewer must still
// take the path for local): a write less late is still that of the server
// and the line set up. A timer's slack and a wake-up on a machine that
// keeps pace stay well under it.
constexpr Clock::duration kTolerance = std::chrono::milliseconds(5);

// Counts from the steady clock's own start, so the numbers serve for differences and order within
// a process, not as a time of day.
int64_t nowUs()
{
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A wait of the server's own (a tick, a defer, a reply it holds back, an
// encoding pause) or the line's round trip may run late by a tenth: the
// server's answers already vary more than that from one to the next, and
// the round trip stays that of the line set up.
Clock::duration ownWaitTolerance(Clock::duration wait)
{
  // A wait of 200 ms may run 20 ms late; for one of 30 ms the tenth is 3 ms, so the 5 ms of
  // kTolerance hold.
  return std::max(kTolerance, wait / 10);
}

// What the calling thread queues is late past this: kTolerance for what
// goes at once, else that of the schedule it goes on (a tick's, a
// defer's), which its writing is part of.
thread_local Clock::duration writeTolerance = kTolerance;

// What the calling thread writes while it lives goes on a schedule of the
// server's own that runs late past tolerance.
class OnSchedule {
public:
  // Keeps the earlier value, so that schedules nest: the end of an inner one brings back the outer
  // one's tolerance. The variable is per thread, so writes from other threads keep their own.
  explicit OnSchedule(Clock::duration tolerance) : saved_(writeTolerance) { writeTolerance = tolerance; }
  ~OnSchedule() { writeTolerance = saved_; }
  // A copy would put the saved value back a second time, at the wrong moment.
  OnSchedule(const OnSchedule&) = delete;
  OnSchedule& operator=(const OnSchedule&) = delete;

private:
  Clock::duration saved_;
};

// Both ends can be drawn, and least must not exceed most, as the distribution requires. The draw
// is made in the unit of the arguments, so milliseconds give whole milliseconds.
template <typename Rep, typename Period>
Clock::duration randomIn(std::minstd_rand& random, std::chrono::duration<Rep, Period> least,
                         std::chrono::duration<Rep, Period> most)
{
  return std::chrono::duration<Rep, Period>(
    std::uniform_int_distribution<Rep>(least.count(), most.count())(random));
}

// Clamps the two corners rather than the size, so what sticks out on either side is cut off. In a
// width of 100, x -5 with w 20 becomes x 0 with w 15, and x 90 with w 20 keeps w 10. A rectangle
// wholly outside ends up with a width or height of 0, which callers test with empty().
Rect clip(const Rect& r, int width, int height)
{
  int x1 = std::clamp(r.x, 0, width), y1 = std::clamp(r.y, 0, height);
  int x2 = std::clamp(r.x + r.w, 0, width), y2 = std::clamp(r.y + r.h, 0, height);
  return {x1, y1, x2 - x1, y2 - y1};
}

} // namespace

// picture is copied into picture_ and then moved into served_. Members are initialised in the
// order of their declaration, so picture_ has to stay declared ahead of served_, or it would copy
// what the move left behind.
ServerConnection::ServerConnection(TestSocket socket, int index, const ServerConfig& config,
                                   Image picture, MessageLog& log)
  : socket_(std::move(socket)), index_(index), config_(config), log_(log),
    picture_(picture), clientFormat_(config.format), served_(std::move(picture))
{
  // Started in the body, once the members it uses are initialised. From here on the handshake too
  // sends through the queue.
  writer_ = std::thread([this] { writeQueued(); });
}

// The socket is shut down first, since a writer blocked on a client that does not read could not
// be joined. The tickers end before the writer because they still queue output for it.
ServerConnection::~ServerConnection()
{
  socket_.shutdown();
  stopTicks();
  stopWriter();
}

// Serves the connection on the calling thread and returns once it is over. Every way out of the
// handshake or the message loop leads through the same shutdown and joins below.
void ServerConnection::run()
{
  try {
    if (handshake()) {
      // Counts the bytes of the handshake as handled before the first message is read.
      noteHandled();
      if (framed_)
        readFramedMessages();
      else
        readPlainMessages();
    }
  } catch (const std::exception& e) {
    // What parsing or answering throws on this thread, such as the refusal to send frame cycles to
    // a colour-mapped client, ends up in the log as a violation instead of leaving run().
    violation(e.what());
  }
  inSession_ = false;
  socket_.shutdown();
  stopTicks();
  stopWriter();
  ClientMessage gone;
  // Recorded after the joins, so nothing from the ticker, band or writer threads can follow it in
  // the log.
  gone.kind = ClientMessage::Kind::Disconnected;
  record(gone);
}

// Queues the shutdown as an entry without bytes: what was queued before it still goes out, at its
// own time. abort() cuts the connection without waiting for the queue.
void ServerConnection::close()
{
  write({}, Then::Shutdown);
}

void ServerConnection::abort()
{
  socket_.shutdown();
}

// Takes its turn in the queue as close() does, but the writer then resets the connection.
void ServerConnection::reset()
{
  write({}, Then::Reset);
}

// Counts queue entries, not bytes. The entry the writer has already taken out, and may still be
// waiting on or writing, is not among them.
size_t ServerConnection::unsent()
{
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

// Reports how many of the client's bytes have been dealt with to the end, answer queued included,
// and how many bytes the server has queued in all.
void ServerConnection::progress(uint64_t& settled, uint64_t& sent)
{
  // What is handled, then what is held of it: a request counted handled
  // was held before, and an answer settled was queued before.
  settled = handled_;
  {
    std::lock_guard<std::mutex> lock(tickMutex_);
    // Requests taken off the pending list but not answered yet are covered by answeringFrom_. If
    // handled_ is 500 and the oldest of them arrived when it was 480, settled comes out as 480.
    if (answeringFrom_)
      settled = std::min(settled, *answeringFrom_);
    if (!pendingRequests_.empty())
      settled = std::min(settled, pendingRequests_.front().from);
  }
  // Read last, so that sent includes the answers to whatever settled covers. The other way round,
  // an answer queued in between would be missing from it.
  std::lock_guard<std::mutex> lock(queueMutex_);
  sent = queued_;
}

void ServerConnection::noteHandled()
{
  // The socket's count runs ahead of the handling when one read brings several messages. While
  // decoded messages wait in v5In_, or ra2_ holds bytes not yet asked for, handled_ therefore
  // keeps its old value and catches up with the last of them.
  if (v5In_.empty() && !(sealed_ && ra2_ && ra2_->holdsUnread()))
    handled_ = socket_.received();
}

// Marks the requests a ticker is working on for progress(); an empty value says that their answers
// are queued.
void ServerConnection::answering(std::optional<uint64_t> from)
{
  std::lock_guard<std::mutex> lock(tickMutex_);
  answeringFrom_ = from;
}

WirePixelFormat ServerConnection::clientFormat() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return clientFormat_;
}

Image ServerConnection::picture() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return picture_;
}

// Changes the picture without sending anything. The stored still-screen answer shows the old
// picture and is dropped, and screenChanged_ brings the refresh clock back to its short period.
// served_ keeps the first picture, from which later size changes are cut.
void ServerConnection::setPicture(const Image& picture)
{
  std::lock_guard<std::mutex> lock(mutex_);
  picture_ = picture;
  stillScreen_.reset();
  screenChanged_ = true;
}

// Runs version, security and result in turn and returns true when the message loop may start.
// False means that the connection is finished, the reason being logged where it is a violation.
bool ServerConnection::handshake()
{
  write(Bytes(config_.version.begin(), config_.version.end()));
  // One byte more than the version line, left at zero so that sscanf finds the end of the string.
  char line[13] = {};
  if (!readExact(line, 12))
    return false;
  ClientMessage version;
  version.kind = ClientMessage::Kind::Version;
  // Drops the newline where there is one and otherwise keeps the twelve characters. The line is
  // recorded before it is judged, so a malformed one shows up in the log too.
  version.text.assign(line, line[11] == '\n' ? 11 : 12);
  record(version);
  char newline = 0;
  // "RFB 003.008" with its newline gives 3, 8 and the newline: three conversions. Fewer, or
  // another last character, is refused.
  if (sscanf(line, "RFB %3d.%3d%c", &major_, &minor_, &newline) != 3 || newline != '\n') {
    violation("bad version line from the client");
    return false;
  }
  if (major_ == 5)
    return handshakeV5();
  if (major_ != 3 && major_ != 4) {
    violation("the scripted server does not speak version " + std::to_string(major_));
    return false;
  }

  // Up to 3.7 the choice of no authentication is followed by no result, and a failed result
  // carries no reason text.
  bool upTo37 = major_ == 3 && minor_ <= 7;
  uint8_t type;
  // Before 3.7 the server decides: it sends one type as a 32-bit number and reads no choice. A
  // zero there, followed by a reason, is the refusal.
  if (major_ == 3 && minor_ < 7) {
    if (config_.securityTypes.empty())
      return refuse(WireWriter().u32(0).string32(config_.failureReason).take());
    type = config_.securityTypes.front();
    // The type stands for the offer: as late as an offer would be.
    OnSchedule schedule(waitToReply());
    write(WireWriter().u32(type).take());
  } else {
    // A count of zero stands for the refusal, with the reason after it.
    if (config_.securityTypes.empty())
      return refuse(WireWriter().u8(0).string32(config_.failureReason).take());
    WireWriter offer;
    offer.u8(static_cast<unsigned>(config_.securityTypes.size()));
    for (uint8_t t : config_.securityTypes)
      offer.u8(t);
    // waitToReply() does the waiting here, ahead of the write, and hands back how late that write
    // may then be.
    OnSchedule schedule(waitToReply());
    write(offer.take());
    if (!readExact(&type, 1))
      return false;
    ClientMessage choice;
    choice.kind = ClientMessage::Kind::SecurityChoice;
    choice.value = type;
    // Recorded before the check, so the log shows what was chosen even when it was not on offer.
    record(choice);
    const std::vector<uint8_t>& offered = config_.securityTypes;
    if (std::find(offered.begin(), offered.end(), type) == offered.end()) {
      violation("the client chose security type " + std::to_string(type) + ", which was not offered");
      return false;
    }
  }

  // Stays true for a type that asks for no credentials, which then gets a result of 0 unless the
  // script says otherwise.
  bool answerRight = true;
  if (type == kSecZorAuth) {
    write(Bytes(config_.challenge.begin(), config_.challenge.end()));
    Challenge response;
    if (!readExact(response.data(), response.size()))
      return false;
    ClientMessage auth;
    auth.kind = ClientMessage::Kind::AuthResponse;
    auth.body.assign(response.begin(), response.end());
    // Works out the response the configured password should give and compares it whole. A wrong
    // one is no violation: it is recorded with flag false and leads to a failed result below.
    answerRight = response == zorAuthResponse(config_.challenge, config_.password);
    auth.flag = answerRight;
    record(auth);
  } else if (type == kSecArd) {
    ClientMessage auth;
    auth.kind = ClientMessage::Kind::AuthResponse;
    std::string passwd;
    if (!ArdServer::exchange([this](void* buf, size_t n) { return readExact(buf, n); },
                             [this](const Bytes& bytes) { write(bytes); }, auth.text, passwd)) {
      // An exchange that cannot be completed is a violation. Credentials that arrive in order but
      // do not match count as a wrong answer instead.
      violation("Ard: the client's answer does not decrypt");
      return false;
    }
    auth.body.assign(passwd.begin(), passwd.end());
    answerRight = auth.flag = auth.text == config_.user && passwd == config_.password;
    record(auth);
  } else if (type != kSecNone) {
    if (!runRa2(type, answerRight))
      return false;
  }

  if (!upTo37 || type != kSecNone) {
    // A scripted result wins over the outcome of the check, so a right password can be refused and
    // a wrong one let in. kResultAuto turns the outcome into 0 or 1.
    int64_t result = config_.securityResult;
    if (result == ServerConfig::kResultAuto)
      result = answerRight ? 0 : 1;
    WireWriter w;
    w.u32(static_cast<uint32_t>(result));
    if (result != 0) {
      if (!upTo37)
        w.string32(config_.failureReason);
      return refuse(w.take());
    }
    write(w.take());
  }
  if (!config_.afterSecurityResult.empty())
    write(config_.afterSecurityResult);

  // Set after the security stage, whose messages are unframed in version 4 as well. It settles how
  // later messages are built and read.
  framed_ = major_ == 4;
  {
    // updateBytes() uses the encoders under this lock.
    std::lock_guard<std::mutex> lock(mutex_);
    encoders_ = std::make_unique<EncoderSet>(framed_, config_.encoderFactory);
  }
  // A plain client's init is a bare byte without a type, so it is read here. A framed client sends
  // it as a message, and handle() then calls sendServerInit().
  if (!framed_) {
    uint8_t shared;
    if (!readExact(&shared, 1))
      return false;
    ClientMessage init;
    init.kind = ClientMessage::Kind::ClientInit;
    init.flag = shared != 0;
    sendServerInit();
    // Recorded once the server's init is queued, so whoever sees it in the log can count on the
    // session having begun.
    record(init);
  }
  return true;
}

// Hands out decoded messages one by one. A read may end within a message or bring several, so it
// goes on reading until at least one is complete and keeps the rest in v5In_. False means the
// client has gone or its data was refused.
bool ServerConnection::nextV5(Rfb5Peer::Message& m)
{
  while (v5In_.empty()) {
    uint8_t buf[4096];
    size_t n = socket_.readSome(buf, sizeof(buf));
    if (!n)
      return false;
    try {
      for (Rfb5Peer::Message& got : rfb5_->receive(Bytes(buf, buf + n)))
        v5In_.push_back(std::move(got));
    } catch (std::exception& e) {
      violation(e.what());
      return false;
    }
    // Checked after each read and before a message of it is handed out, so nothing from a batch
    // with a bad digest is acted on.
    if (rfb5_->badDigests) {
      violation("the client's digest does not verify");
      return false;
    }
  }
  m = std::move(v5In_.front());
  v5In_.pop_front();
  return true;
}

// Logs a security message by type and raw body, leaving its kind as it was constructed.
void ServerConnection::recordV5(const Rfb5Peer::Message& m)
{
  ClientMessage c;
  c.type = m.type;
  c.body = m.body;
  record(c);
}

// Takes the next message and insists on its type. It is logged first, so an unexpected one appears
// in the log ahead of the violation.
bool ServerConnection::expectV5(int type, Rfb5Peer::Message& m)
{
  if (!nextV5(m))
    return false;
  recordV5(m);
  if (m.type == type)
    return true;
  violation("expected message " + std::to_string(type) + ", got " + std::to_string(m.type));
  return false;
}

// The security stage of 5.0: selection, the suite's exchange, both key
// changes, the scripted AuthRequests and the empty one.
bool ServerConnection::handshakeV5()
{
  // Version 5 sessions use the framed forms of messages throughout, so the choice is made at the
  // start.
  framed_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    encoders_ = std::make_unique<EncoderSet>(true, config_.encoderFactory);
  }
  rfb5_ = std::make_unique<Rfb5Peer>(0, config_.rsaKey.empty() ? rsaTestKey2048
                                                             : config_.rsaKey.c_str());
  Rfb5Peer::Message m;
  if (!expectV5(21, m))
    return false;
  rfb5_->readRequest(m.body);
  // A suite set in the configuration is taken without asking whether the client offered it. Zero
  // leaves the choice to the loop.
  int chosen = config_.chosenSuite;
  for (int suite : config_.cipherSuites) {
    const std::vector<int>& offered = rfb5_->offered;
    // The first match in the server's list wins, whatever the client's order: with A, B here and
    // B, A offered, the choice is A.
    if (!chosen && std::find(offered.begin(), offered.end(), suite) != offered.end())
      chosen = suite;
  }
  if (!chosen) {
    violation("no cipher suite in common with the client");
    return false;
  }
  write(Rfb5Peer::frameMessage(21, rfb5_->selection(chosen)));
  if (!config_.afterSelection.empty())
    write(config_.afterSelection);
  // The suite's high byte picks the exchange: 0x0102 >> 8 is 1. In that branch the keys are
  // established at once and the server signs its endpoint; the other one trades keys and nonces
  // first.
  if ((chosen >> 8) == 1) {
    rfb5_->establish();
    std::string endpoint = config_.signedEndpoint;
    if (endpoint.empty())
      endpoint = "127.0.0.1::" + std::to_string(socket_.port());
    write(Rfb5Peer::frameMessage(23, rfb5_->signature(endpoint)));
  } else {
    // The server's keys go first: the client waits for them to send its nonce.
    write(Rfb5Peer::frameMessage(23, rfb5_->serverKeys()));
    // Two messages of the same type follow each other, told apart by their order alone: the
    // client's keys, then its nonce.
    if (!expectV5(23, m))
      return false;
    rfb5_->readClientKeys(m.body);
    if (!expectV5(23, m))
      return false;
    rfb5_->readClientNonce(m.body);
    Bytes nonce = rfb5_->serverNonce();
    rfb5_->establish();
    write(Rfb5Peer::frameMessage(23, nonce));
  }
  // The client's two messages of type 22 are the counterparts of the pair the server sends below.
  // Reading them lets the peer count the digest that is checked next.
  for (int i = 0; i < 2; i++)
    if (!expectV5(22, m))
      return false;
  // Exactly one digest must have verified by now: none means the client has not shown that it
  // holds the same keys.
  if (rfb5_->goodDigests != 1) {
    violation("the client did not prove its keys");
    return false;
  }
  // Still goes out under the old protection; its digest, sent after the switch, is the first
  // message under the new one.
  write(Rfb5Peer::frameMessage(22, rfb5_->core().keyNegotiate(false, true)));
  {
    // write() protects bytes under this lock as it queues them. With the switch made under it too,
    // each queued entry belongs wholly to the old keys or wholly to the new.
    std::lock_guard<std::mutex> lock(queueMutex_);
    rfb5_->switchOutgoing();
  }
  write(Rfb5Peer::frameMessage(22, rfb5_->core().digestMessage()));

  std::vector<ServerConfig::AuthRequest> requests = config_.authRequests;
  // The request without methods ends the stage. The loop stops at the first such request, so a
  // scripted one without methods ends it earlier.
  requests.push_back({false, {}});
  for (const ServerConfig::AuthRequest& request : requests) {
    WireWriter w;
    w.u8(request.required ? 1 : 0).u16(static_cast<unsigned>(request.methods.size()));
    for (const auto& method : request.methods)
      w.u16(static_cast<unsigned>(method.first))
        .u16(static_cast<unsigned>(method.second.size()))
        .bytes(method.second);
    write(Rfb5Peer::frameMessage(6, w.take()));
    if (request.methods.empty())
      break;
    if (!expectV5(7, m))
      return false;
    // Two bytes, high one first: 0 and 4 give method 4. A body of another length becomes -1, which
    // matches no branch below.
    int method = m.body.size() == 2 ? m.body[0] << 8 | m.body[1] : -1;
    // Method 1 is followed by one more message from the client, which is read and logged but not
    // judged.
    if (method == 1 && !expectV5(24, m))
      return false;
    ClientMessage auth;
    if (method == 4 && !runSso(true, auth))
      return false;
  }
  return true;
}

// Runs the key exchange of one of these types, then its credentials inside the sealed stream, and
// leaves the connection sealed or plain as the type asks. answerRight reports the check of the
// credentials to handshake().
bool ServerConnection::runRa2(uint8_t type, bool& answerRight)
{
  bool s3 = type == kSecS3 || type == kSecS3ne;
  bool ticket = type == kSecTicket || type == kSecTicketne;
  bool sso = type == kSecSSO_128 || type == kSecSSO_256 || type == kSecSSOne_128 ||
             type == kSecSSOne_256 || type == kSecSSOr_128 || type == kSecSSOr_256;
  // For these types sealing ends with the credentials. The security result, which handshake()
  // writes after this method, already goes out plain.
  bool plainAfter = type == kSecRA2ne_128 || type == kSecRA2ne_256 || type == kSecS3ne ||
                    type == kSecTicketne || type == kSecSSOne_128 || type == kSecSSOne_256;
  bool rekeys = type == kSecRA2r_128 || type == kSecRA2r_256 || type == kSecSSOr_128 ||
                type == kSecSSOr_256;
  if (!s3 && !ticket && !sso && !plainAfter && !rekeys && type != kSecRA2_128 &&
      type != kSecRA2_256) {
    violation("the scripted server cannot run security type " + std::to_string(type));
    return false;
  }
  // Reads from the socket itself: once sealed_ is set, readExact() would lead back into ra2_.
  // Writing goes through write(), which passes the bytes on unsealed while sealed_ is false.
  ra2_ = std::make_unique<Ra2Server>(
    type, [this](void* buf, size_t n) { return socket_.readExact(buf, n); },
    [this](const Bytes& bytes) { write(bytes); }, config_.badServerNonce);
  ClientMessage auth;
  auth.kind = ClientMessage::Kind::AuthResponse;
  bool exchanged = s3 ? ra2_->exchangeS3(config_.s3Id, config_.s3Secret, config_.s3Status,
                                         config_.s3BadProof, answerRight)
                      : ra2_->exchange();
  // A scripted status other than zero makes the exchange end early on purpose, so it is a refusal
  // and not a violation by the client.
  if (!exchanged && s3 && config_.s3Status != 0)
    return refuse(Bytes());
  if (!exchanged) {
    violation("security type " + std::to_string(type) + ": " + ra2_->error());
    return false;
  }
  {
    // write() looks at sealed_ under this lock. From here on output is sealed as it is queued, and
    // readExact() opens what comes in.
    std::lock_guard<std::mutex> lock(queueMutex_);
    sealed_ = true;
  }
  if (sso) {
    if (!runSso(false, auth))
      return false;
    answerRight = auth.flag;
  } else if (ticket) {
    // Reads as many bytes as the configured ticket has and compares them, so the length expected
    // comes from the configuration and not from the client.
    auth.body.resize(config_.ticket.size());
    if (!readExact(auth.body.data(), auth.body.size()))
      return false;
    answerRight = auth.body == config_.ticket;
  } else if (!s3) {
    // One byte tells the client what to give. With zero nothing is read, and answerRight keeps the
    // value it came with.
    write({config_.credentialRequest});
    if (config_.credentialRequest != 0) {
      uint8_t length;
      std::string user, passwd;
      // Both fields come as a length byte and that many characters, so 255 at most. An empty one
      // skips the read.
      for (std::string* field : {&user, &passwd}) {
        if (!readExact(&length, 1))
          return false;
        field->resize(length);
        if (length && !readExact(&(*field)[0], length))
          return false;
      }
      auth.text = user;
      auth.body.assign(passwd.begin(), passwd.end());
      answerRight = user == config_.user && passwd == config_.password;
    }
  }
  auth.flag = answerRight;
  // Logged before any key change, so the credentials are on record even if the change then fails.
  record(auth);
  if (rekeys) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Queued records keep the old keys: the new nonce is the last of them.
    sealed_ = false;
  }
  // With sealed_ off, write() queues what rekey() hands it as it stands instead of sealing it
  // again.
  if (rekeys && !ra2_->rekey(config_.afterNewNonce)) {
    violation("RA2r: " + ra2_->error());
    return false;
  }
  // The final state for the rest of the connection, set under the lock that write() takes.
  std::lock_guard<std::mutex> lock(queueMutex_);
  sealed_ = !plainAfter;
  return true;
}

// Records the outcome as an AuthResponse: text the client signed on as or
// the user name it gave, body the password, value the packages it refused.
bool ServerConnection::runSso(bool method4, ClientMessage& auth)
{
  SsoServer::Read read;
  SsoServer::Write write;
  Bytes body;
  size_t at = 0;
  // In the version 5 method the exchange travels in messages of type 24; elsewhere it is a plain
  // run of bytes. The two closures hide the difference from SsoServer.
  if (method4) {
    read = [&](void* buf, size_t n) {
      uint8_t* out = static_cast<uint8_t*>(buf);
      while (n) {
        Rfb5Peer::Message m;
        // Fills the request across message borders. Ten bytes wanted from bodies of 4 and 8 take
        // 4, then 6, and leave 2 for the next call. An empty body just leads to the next message.
        if (at == body.size()) {
          if (!expectV5(24, m))
            return false;
          body = std::move(m.body);
          at = 0;
          continue;
        }
        size_t take = std::min(n, body.size() - at);
        std::copy(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + take), out);
        at += take;
        out += take;
        n -= take;
      }
      return true;
    };
    write = [this](const Bytes& item) { this->write(Rfb5Peer::frameMessage(24, item)); };
  } else {
    read = [this](void* buf, size_t n) { return readExact(buf, n); };
    write = [this](const Bytes& item) { this->write(item); };
  }
  SsoServer::Result result;
  if (!SsoServer(read, write, method4)
         .run(config_.ssoVersion, config_.ssoOffers, config_.ssoAcceptor, config_.ssoTokenParts,
              result))
    return false;
  auth.kind = ClientMessage::Kind::AuthResponse;
  auth.text = result.who;
  auth.body.assign(result.passwd.begin(), result.passwd.end());
  auth.value = static_cast<uint32_t>(result.refusals);
  // Outside the version 5 method the configured user name and password count as well as a
  // completed sign-on.
  auth.flag = result.signedOn ||
              (!method4 && result.who == config_.user && result.passwd == config_.password);
  // Logged here because handshakeV5() does nothing more with the result. runRa2() logs its own,
  // after setting the flag once more.
  if (method4)
    record(auth);
  return true;
}

// The handshake and the message loops read through here, so that a sealed stream and a plain one
// look the same to them. False means that the bytes could not be had in full.
bool ServerConnection::readExact(void* buf, size_t n)
{
  return sealed_ && ra2_ ? ra2_->read(buf, n) : socket_.readExact(buf, n);
}

// Sends the last bytes of a refused handshake and waits for the client to go.
bool ServerConnection::refuse(const Bytes& lastWords)
{
  // Ends the server's sending side only. Closing the whole socket with client data unread could
  // reset the connection and cost the client these last bytes.
  write(lastWords, Then::ShutdownWrite);
  char sink[256];
  // What the client still sends is read and dropped until it goes. The fixed false below lets
  // callers return the call itself.
  while (readExact(sink, 1)) {
  }
  return false;
}

// Sleeps for as long as the scripted server takes over a reply, and returns how late the reply may
// be for an OnSchedule around the write. It draws from random_ without a lock, as holdRequest()
// does; both run on the reading thread.
Clock::duration ServerConnection::waitToReply()
{
  Clock::duration wait = std::chrono::milliseconds(config_.lateRepliesMs);
  if (config_.oneWriteTicks)
    wait += randomIn(random_, std::chrono::microseconds(ServerConfig::kReplyLeastUs),
                     std::chrono::microseconds(ServerConfig::kReplyMostUs));
  // Nothing to wait for: the reply goes at once and has the plain allowance.
  if (wait == Clock::duration::zero())
    return kTolerance;
  const Clock::time_point due = Clock::now() + wait;
  std::this_thread::sleep_until(due);
  // Waiting for 100 ms and waking 10 ms late is within bounds; anything beyond is noted as lost
  // pace.
  notePaceLostPast("ScriptedServer's replies", due, ownWaitTolerance(wait));
  return ownWaitTolerance(wait);
}

// Opens the session: announces extensions on a framed connection, sends size, format and name,
// then starts the threads and helpers that may send on their own.
void ServerConnection::sendServerInit()
{
  OnSchedule schedule(waitToReply());
  // Taken after the sleep, so the wait does not hold up other threads, and released below before
  // the threads and helpers start, since those take it to send.
  std::unique_lock<std::mutex> lock(mutex_);
  if (framed_) {
    for (const std::string& name : config_.extensions)
      write(messageBytes(kExtensionEnable, WireWriter().string8(name).u8(1).take()));
    if (!config_.announcedEncodings.empty()) {
      WireWriter list;
      list.string8("EncodingList").u32(static_cast<uint32_t>(config_.announcedEncodings.size()));
      for (int32_t e : config_.announcedEncodings)
        list.s32(e);
      write(messageBytes(kExtensionMessage, list.take()));
    }
  }
  WireWriter init;
  init.u16(static_cast<unsigned>(picture_.width())).u16(static_cast<unsigned>(picture_.height()));
  config_.format.write(init);
  if (framed_) {
    init.string8(config_.desktopName);
    write(messageBytes(kServerInit, init.take()));
  } else {
    init.string32(config_.desktopName);
    write(init.take());
  }
  // Set while the lock is still held and the init is queued, so a sender that sees it and then
  // takes the lock comes after the init.
  inSession_ = true;
  lock.unlock();
  {
    std::lock_guard<std::mutex> held(tickMutex_);
    // The idle time in holdRequest() counts from here for the first request.
    lastRequest_ = Clock::now();
  }
  // At most one ticker runs, as both would empty the same list of held requests. The fixed refresh
  // clock comes first when several modes are set.
  if (config_.refreshTicks)
    ticker_ = std::thread([this] { tickRefresh(); });
  else if (config_.oneWriteTicks || config_.deferAnswers)
    ticker_ = std::thread([this] { answerWhenDue(); });
  if (config_.unaskedBandMs > 0)
    unasked_ = std::thread([this] { sendUnaskedBands(); });
  // A helper is made for an extension that the configuration names, and on framed connections
  // only. handle() finds it again by that name.
  for (const char* name : {"FileTransfer", "Printing"}) {
    if (!framed_ || !std::count(config_.extensions.begin(), config_.extensions.end(), name))
      continue;
    std::string extension = name;
    auto server = std::make_unique<FileTransferServer>(
      config_, extension == "Printing", [this, extension](const Bytes& body) {
        // sendMessage() takes mutex_, so the helpers must not be called with it held.
        sendMessage(kExtensionMessage, WireWriter().string8(extension).bytes(body).take());
      });
    server->start();
    fileTransfer_[extension] = std::move(server);
  }
  if (framed_ && !config_.storageCopy.empty()) {
    storageReader_ = std::make_unique<storage::Reader>(
      [this](const Bytes& body) {
        sendMessage(kExtensionMessage, WireWriter().string8(storage::kRequestName).bytes(body).take());
      },
      config_.storageCopy);
  }
  // Wakes whoever waits on the log, although nothing was added: the session state they may be
  // waiting for has changed.
  log_.notify();
}

void ServerConnection::readPlainMessages()
{
  for (;;) {
    // Set by handle() when a whole-screen request arrived while an incremental one was held. The
    // change goes out before the next message is read, and so before anything that message asks
    // for.
    if (heldChangeDue_) {
      // The screen changes as the client's next message comes, or a
      // while after the answer when none does.
      awaitClient();
      heldChangeDue_ = false;
      incrementalHeld_ = false;
      answerAfterClient_ = true;
      std::vector<UpdateRect> rects;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        appendPicture(rects, picture_.bounds());
      }
      sendUpdate(rects);
    }
    uint8_t type;
    if (!readExact(&type, 1))
      return;
    // Bytes that follow the type and come with every message of it: for a pixel format, 3 of
    // padding and 16 of format.
    size_t fixed;
    switch (type) {
    case kSetPixelFormat: fixed = 19; break;
    case kSetEncodings: fixed = 3; break;
    case kUpdateRequest: fixed = 9; break;
    case kKeyEvent: fixed = 7; break;
    case kPointerEvent: fixed = 5; break;
    case kClientCutText: fixed = 7; break;
    default:
      violation("unknown message type " + std::to_string(type));
      return;
    }
    Bytes body(fixed);
    if (!readExact(body.data(), fixed))
      return;
    size_t more = 0;
    // After one byte of padding comes a 16-bit count of 4-byte encodings: a count of 3 adds 12
    // bytes.
    if (type == kSetEncodings)
      more = size_t(body[1] << 8 | body[2]) * 4;
    // The text's length is the 32-bit number after three bytes of padding.
    if (type == kClientCutText)
      more = size_t(WireReader(body.data() + 3, 4).u32());
    // Checked before the buffer grows, so a length the client merely claims cannot make the server
    // reserve gigabytes.
    if (more > kMaxMessage) {
      violation("message of " + std::to_string(more) + " bytes is too large");
      return;
    }
    body.resize(fixed + more);
    if (more && !readExact(body.data() + fixed, more))
      return;
    handle(type, body);
  }
}

void ServerConnection::readFramedMessages()
{
  Bytes message;
  while (readFramedMessage(message)) {
    if (message.size() < 2) {
      violation("framed message without a type");
      return;
    }
    // The type is the first two bytes, high one first, and the rest is the body as parse() expects
    // it.
    handle(message[0] << 8 | message[1], Bytes(message.begin() + 2, message.end()));
  }
}

// Delivers one whole message, type in front, from whichever layer carries it. False means that the
// stream has ended or a violation was logged.
bool ServerConnection::readFramedMessage(Bytes& message)
{
  message.clear();
  if (rfb5_) {
    // Key changes and level changes stay inside the security layer.
    Rfb5Peer::Message m;
    do {
      if (!nextV5(m))
        return false;
    } while (m.type == 22);
    // Puts the type back in front of the body, so the caller splits these messages just like those
    // joined from frames.
    message = WireWriter().u16(static_cast<unsigned>(m.type)).bytes(m.body).take();
    return true;
  }
  for (;;) {
    uint8_t header[2];
    if (!readExact(header, 2))
      return false;
    // The low 15 bits are the length: 0x80 0x05 is a last frame of five bytes.
    size_t length = size_t(header[0] & 0x7f) << 8 | header[1];
    // The limit holds for the frames together, so many small ones cannot add up to more than one
    // large message may have.
    if (message.size() + length > kMaxMessage) {
      violation("framed message is too large");
      return false;
    }
    size_t at = message.size();
    message.resize(at + length);
    if (length && !readExact(message.data() + at, length))
      return false;
    // The top bit ends the message; without it, the next frame continues at the end of the buffer.
    if (header[0] & 0x80)
      return true;
  }
}

// Turns a body into fields without changing the connection. A type it does not know comes back
// with its number and raw body, and handle() then just records it.
ClientMessage ServerConnection::parse(int type, const Bytes& body) const
{
  using Kind = ClientMessage::Kind;
  ClientMessage m;
  m.type = type;
  m.body = body;
  WireReader r(body);
  switch (type) {
  case kSetPixelFormat: {
    m.kind = Kind::SetPixelFormat;
    r.skip(3);
    Bytes wire = r.bytes(16);
    m.format = WirePixelFormat::fromWire(wire.data());
    return m;
  }
  case kSetEncodings: {
    m.kind = Kind::SetEncodings;
    r.skip(1);
    for (unsigned n = r.u16(); n > 0; n--)
      m.encodings.push_back(r.s32());
    return m;
  }
  case kUpdateRequest:
    m.kind = Kind::FramebufferUpdateRequest;
    // A plain request has the incremental flag in front of the rectangle; a framed one has it
    // behind, followed by the format-change flag.
    if (!framed_)
      m.incremental = r.u8() != 0;
    m.x = r.u16();
    m.y = r.u16();
    m.w = r.u16();
    m.h = r.u16();
    if (framed_) {
      m.incremental = r.u8() != 0;
      m.formatChange = r.u8() != 0;
    }
    return m;
  case kKeyEvent:
    m.kind = Kind::KeyEvent;
    m.down = r.u8() != 0;
    r.skip(2);
    m.key = r.u32();
    return m;
  case kPointerEvent:
    m.kind = Kind::PointerEvent;
    m.buttonMask = r.u8();
    m.x = r.u16();
    m.y = r.u16();
    return m;
  case kClientCutText: {
    m.kind = Kind::ClientCutText;
    r.skip(3);
    Bytes text = r.bytes(r.u32());
    m.text.assign(text.begin(), text.end());
    return m;
  }
  }
  if (!framed_)
    return m;
  switch (type) {
  case kClientInit:
    m.kind = Kind::ClientInit;
    m.flag = r.u8() != 0;
    break;
  case kExtensionEnable:
    m.kind = Kind::ExtensionEnable;
    m.text = r.string8();
    m.flag = r.u8() != 0;
    break;
  case kExtensionMessage:
    m.kind = Kind::ExtensionMessage;
    m.text = r.string8();
    // Here body becomes what follows the extension's name, which is the part the helpers take.
    m.body = r.rest();
    break;
  case kClose:
    m.kind = Kind::Close;
    m.text = r.string8();
    m.closeFlags[0] = r.u8();
    // The second flag and the type name may be left out; a missing second flag takes the value of
    // the first.
    m.closeFlags[1] = r.atEnd() ? m.closeFlags[0] : r.u8();
    if (!r.atEnd())
      m.typeName = r.string8();
    break;
  case kSync:
    m.kind = Kind::Sync;
    m.value = r.u32();
    m.flag = r.u8() != 0;
    break;
  }
  return m;
}

// Acts on one message, then logs it. Violations on the way log the message first, so the log shows
// the cause ahead of the complaint.
void ServerConnection::handle(int type, const Bytes& body)
{
  using Kind = ClientMessage::Kind;
  ClientMessage m = parse(type, body);
  // The count before this message. A request that is held keeps it, and progress() stays at that
  // point until the request is answered.
  const uint64_t settledBefore = handled_;
  // Stamped as it arrives, before the server acts on it.
  if (config_.echoKeys)
    m.atUs = nowUs();
  switch (m.kind) {
  case Kind::SetPixelFormat: {
    int bpp = m.format.bpp;
    // Accepts 8, 16, 24 or 32 bits a pixel with a depth from 1 up to that size, and at most 8 when
    // colours come from a map. Depth 24 in 32 bits passes; depth 24 in 16 does not.
    if ((bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || m.format.depth == 0 ||
        m.format.depth > bpp || (!m.format.trueColour && m.format.depth > 8)) {
      record(m);
      violation("unusable pixel format " + m.format.toString());
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    clientFormat_ = m.format;
    // The announced change is complete: unasked bands may go again, now in the new format. The
    // stored still screen was encoded in the old one and is dropped.
    formatChanging_ = false;
    stillScreen_.reset();
    break;
  }
  case Kind::SetEncodings: {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list before this one is kept for unaskedBeforeProbe, which sends an update as if the new
    // list had not been read yet.
    earlierEncodings_ = std::move(clientEncodings_);
    clientEncodings_ = m.encodings;
    break;
  }
  case Kind::FramebufferUpdateRequest:
    if (answerAfterClient_ && !m.formatChange) {
      answerAfterClient_ = false;
      answerOnceClientActs(m);
      break;
    }
    if (config_.answerHeldLate && !m.formatChange) {
      // An incremental request leaves its mark, and a later full request for at least the whole
      // screen makes the change due. readPlainMessages() then sends it.
      std::lock_guard<std::mutex> lock(mutex_);
      if (m.incremental)
        incrementalHeld_ = true;
      else if (incrementalHeld_ && m.x == 0 && m.y == 0 && m.w >= picture_.width() && m.h >= picture_.height())
        heldChangeDue_ = true;
    }
    if (config_.resizeBeforeProbeWidth > 0 && !m.incremental && !m.formatChange && !resizedBeforeProbe_ &&
        (m.x > 0 || m.y > 0 || m.w < picture().width() || m.h < picture().height())) {
      // Once per connection, at the first full request for part of the screen.
      resizedBeforeProbe_ = true;
      std::pair<int, int> size{config_.resizeBeforeProbeWidth, config_.resizeBeforeProbeHeight};
      std::vector<UpdateRect> rects = {resizeTo(size)};
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Names the area of the new size. The pixels are encoded in updateBytes(), which has
        // applied the size change ahead of it by then.
        appendPicture(rects, {0, 0, size.first, size.second});
      }
      sendUpdate(rects);
      // Otherwise the request goes on to be answered below, after the size change.
      if (config_.resizeAnswersProbe)
        break;
    }
    if (config_.unaskedBeforeProbe && !m.incremental && !m.formatChange && !unaskedBeforeProbeSent_ &&
        (m.x > 0 || m.y > 0 || m.w < picture().width() || m.h < picture().height())) {
      unaskedBeforeProbeSent_ = true;
      std::vector<UpdateRect> rects;
      {
        // Encoded before the server read the client's latest list.
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped just while the encoding is chosen, so that the choice follows the earlier list;
        // the second swap puts the newest list back. Both happen under the lock, so no other
        // thread sees the wrong one.
        std::swap(clientEncodings_, earlierEncodings_);
        appendPicture(rects, picture_.bounds());
        std::swap(clientEncodings_, earlierEncodings_);
      }
      sendUpdate(rects);
      answerOnceClientActs(m);
      break;
    }
    // Whatever the server's clock, before the sync that follows.
    if (m.formatChange) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stops the unasked bands until the client's new format arrives.
      formatChanging_ = true;
      for (const std::pair<int, int>& size : config_.resizeOnFormatChange) {
        // Encoded now but kept back: the reply to the next sync carries these size changes in
        // front of it. updateBytes() applies them to picture_ already here.
        Bytes update = updateBytes({resizeTo(size)});
        heldResizes_.insert(heldResizes_.end(), update.begin(), update.end());
      }
    }
    // A format change's flagged request is answered at once, in the format
    // it came in, and so ahead of the reply to the sync that follows it.
    if (!m.formatChange && (config_.refreshTicks || config_.oneWriteTicks || config_.deferAnswers))
      holdRequest(m, settledBefore);
    else
      answerRequest(m);
    break;
  case Kind::KeyEvent:
    if (config_.echoKeys && m.down)
      echoKey();
    break;
  case Kind::ClientInit:
    // A repeated init within a session is logged and otherwise ignored, since a second ServerInit
    // would start the threads again.
    if (!inSession_)
      sendServerInit();
    break;
  case Kind::ExtensionMessage:
    try {
      if (fileTransfer_.count(m.text))
        fileTransfer_[m.text]->handle(m.body);
      else if (m.text == storage::kAnswerName && storageReader_)
        storageReader_->handle(m.body);
      else if (m.text == "Chat" && !m.body.empty()) {
        // A body of a single zero byte has the flags for opening as its answer, one that starts
        // with 1 those for a line; -1 means no answer, also when it is configured.
        int64_t answer = m.body == Bytes{0} ? config_.chatFlagsOnOpen
                                            : m.body[0] == 1 ? config_.chatFlagsOnLine : -1;
        if (answer >= 0) sendChatFlags(answer);
      }
    } catch (const std::exception& e) {
      record(m);
      violation(e.what());
      return;
    }
    break;
  case Kind::ExtensionEnable:
    if (m.text == "Chat" && m.flag && config_.chatFlagsOnEnable >= 0)
      sendChatFlags(config_.chatFlagsOnEnable);
    break;
  case Kind::Sync:
    // A sync with the flag set is itself a reply, and answering it would go on without end.
    if (!m.flag && config_.answerSync) {
      // Sleeps before the lock is taken, so other senders are not held up meanwhile.
      OnSchedule schedule(waitToReply());
      std::lock_guard<std::mutex> lock(mutex_);
      Bytes bytes = std::move(heldResizes_);
      // A moved-from vector has no promised content, so it is emptied for the next format change.
      heldResizes_.clear();
      Bytes reply = messageBytes(kSync, WireWriter().u32(m.value).u8(1).take());
      bytes.insert(bytes.end(), reply.begin(), reply.end());
      // One write for the size changes and the reply, so nothing can come between them.
      write(std::move(bytes));
    }
    break;
  default:
    break;
  }
  // Recorded after the server acted on it: a test that sees a request
  // knows its answer is on the wire.
  record(m);
  // Follows the answering or holding above: were the bytes counted earlier, progress() could call
  // a request settled whose answer is not queued yet.
  noteHandled();
}

void ServerConnection::sendChatFlags(int64_t flags)
{
  sendMessage(kExtensionMessage, WireWriter().string8("Chat").u8(2).u32(static_cast<uint32_t>(flags)).take());
}

// Answers requests that fell due together, in their order of arrival, or joined into one where the
// configuration asks for it.
void ServerConnection::answerTogether(const std::vector<ClientMessage>& requests)
{
  std::vector<ClientMessage> answers;
  // mergeRequests: the plain request the later ones join; a format
  // change's is answered on its own, and none after it joins one before.
  int merged = -1;
  for (const ClientMessage& m : requests) {
    if (!config_.mergeRequests || m.formatChange || merged < 0) {
      // Remembers where the next plain request may be joined. A format change resets it to -1, so
      // requests before and after it stay apart.
      merged = config_.mergeRequests && !m.formatChange ? static_cast<int>(answers.size()) : -1;
      answers.push_back(m);
      continue;
    }
    ClientMessage& into = answers[merged];
    // The smallest rectangle around both: 10 by 10 at 0,0 and 10 by 10 at 20,5 make 30 by 15 at
    // 0,0. Width and height are worked out before x and y are overwritten, as they need the old
    // corner.
    int x = std::min(into.x, m.x), y = std::min(into.y, m.y);
    into.w = std::max(into.x + into.w, m.x + m.w) - x;
    into.h = std::max(into.y + into.h, m.y + m.h) - y;
    into.x = x;
    into.y = y;
    // One full request among them makes the joined one full, or its part of the screen might be
    // left out.
    into.incremental = into.incremental && m.incremental;
  }
  for (const ClientMessage& request : answers)
    answerRequest(request);
}

// Picks the scripted answer to one request and queues it. The choice is made under mutex_, but
// sending happens after its release where sendUpdate() is used, since that takes the lock again.
void ServerConnection::answerRequest(const ClientMessage& request)
{
  if (config_.answer == UpdateAnswer::Never)
    return;
  if (request.formatChange) {
    // With resizeOnFormatChange the held size changes are its answer.
    if (!config_.resizeOnFormatChange.empty())
      return;
    sendArea(request);
    return;
  }
  if (config_.echoKeys && config_.answer == UpdateAnswer::NonIncremental && request.incremental) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request stays open until a key is typed; if one was typed before it came,
      // answerWithEcho() sends at once.
      echoAwaited_ = true;
    }
    answerWithEcho();
    return;
  }
  bool resize = false;
  std::string note = "other";
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!request.incremental && !clientEncodings_.empty() && clientEncodings_[0] == encoding::Raw)
      note = "raw";
    // The picture that follows the first size change is already queued and stands as this
    // request's answer, provided the encodings are unchanged. Clearing the time makes this hold
    // for one request.
    if (Clock::now() < mergedUntil_ && clientEncodings_ == mergedEncodings_) {
      mergedUntil_ = {};
      return;
    }
    if (config_.answer == UpdateAnswer::NonIncremental && request.incremental && !config_.wholeScreenZrle)
      return;
    // Before the first answer only: answered_ grows when an answer is chosen below, so unanswered
    // requests do not use up the chance.
    resize = answered_ == 0 && config_.resizeFirstWidth > 0;
  }
  if (resize) {
    Rect size{0, 0, config_.resizeFirstWidth, config_.resizeFirstHeight};
    sendUpdate({UpdateRect::desktopSize(size.w, size.h, picture().crop(size))});
  }
  std::vector<UpdateRect> rects;
  // Set when the answer is a finished message that can be sent again; otherwise rects describes
  // what is still to be encoded.
  FrameCycle::Message ready;
  std::vector<Cut> readyCuts;
  // lateProbeRowMs: the answer's last row, left for later.
  Rect lateRow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = answered_++;
    if (resize) {
      // Encoded meanwhile: a request that comes before it goes, listing the
      // same encodings, is merged into it.
      mergedUntil_ = Clock::now() + std::chrono::milliseconds(ServerConfig::kResizePictureMs);
      mergedEncodings_ = clientEncodings_;
      appendPicture(rects, picture_.bounds());
      // Encoded here and queued with a delay, so it reaches the client kResizePictureMs after the
      // size change.
      write(updateBytes(rects), Then::Nothing, {}, std::chrono::milliseconds(ServerConfig::kResizePictureMs));
      return;
    } else if (n < config_.answers.size()) {
      // Scripted answers are used up in order, the first answer taking entry 0. Past the end of
      // the list the modes below take over.
      rects = config_.answers[n];
    } else if (config_.cycleFrames > 0) {
      if (!clientFormat_.trueColour)
        throw std::runtime_error("frame cycles go to true-colour clients only");
      if (!cycle_) {
        // This connection's own form of an update.
        auto wrap = [this](int encoding, const std::vector<FrameCycle::Piece>& pieces) {
          std::vector<UpdateRect> rects;
          for (const FrameCycle::Piece& p : pieces)
            rects.push_back(UpdateRect::withBody(p.area, encoding, p.body));
          // Goes through updateBytes(), so the cycle's messages get this connection's framing. The
          // cycle is made at the first answer that needs it and keeps the format the client had
          // then.
          return updateBytes(rects);
        };
        cycle_ = std::make_unique<FrameCycle>(config_.answerEncoding, picture_.width(), picture_.height(),
                                              config_.cycleFrames, clientFormat_, framed_, wrap,
                                              config_.cycleRectSide);
      }
      ready = cycle_->update(n);
    } else if (config_.wholeScreenZrle) {
      // A still screen costs a real server little: once encoded, its
      // answer goes out again until the screen or the format changes.
      ready = stillScreen_;
      readyCuts = stillScreenCuts_;
      if (!ready) {
        // Sent as a write of its own, so that it does not become part of the stored answer and go
        // out with every repeat. Taking it also marks it as sent, and updateBytes() below adds
        // none.
        Bytes map = takeColourMap();
        if (!map.empty())
          write(std::move(map));
        appendPicture(rects, picture_.bounds());
        ready = std::make_shared<const Bytes>(updateBytes(rects, &readyCuts));
        // The first piece of the compressed stream carries its header: the
        // one that repeats is the next.
        stillScreenCuts_.clear();
        stillScreen_ = wholeScreenSent_ ? ready : std::make_shared<const Bytes>(updateBytes(rects, &stillScreenCuts_));
        if (wholeScreenSent_)
          stillScreenCuts_ = readyCuts;
        wholeScreenSent_ = true;
      }
    } else {
      Rect area = clip({request.x, request.y, request.w, request.h}, picture_.width(), picture_.height());
      // A full request for less than the whole picture, measured after clipping.
      bool partial = !request.incremental && (area.w < picture_.width() || area.h < picture_.height());
      // The strip counter stands last in the condition, so it counts just the full-width strips of
      // more than one row, and the second of them is cut.
      if (config_.lateProbeRowMs > 0 && partial && area.x == 0 && area.w == picture_.width() && area.h > 1 &&
          ++stripAnswers_ == 2) {
        // A strip of 16 rows from y 100 is answered with rows 100 to 114, and row 115 follows
        // lateProbeRowMs later.
        lateRow = {area.x, area.y + area.h - 1, area.w, 1};
        area.h--;
      }
      // Outside the picture nothing is added, but an update without rectangles still goes out, so
      // the request has its answer.
      if (!area.empty())
        appendPicture(rects, area);
      if (config_.repeatPartialAnswers && partial && !area.empty())
        appendPicture(rects, area);
    }
  }
  if (!ready && !config_.resizeMappedAnswers.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool partial = !request.incremental && (request.x > 0 || request.y > 0 || request.w < picture_.width() ||
                                            request.h < picture_.height());
    if (!clientFormat_.trueColour && (partial || !config_.resizePartialOnly)) {
      const auto& sizes = config_.resizeMappedAnswers;
      // Takes the sizes in turn and starts over at the end: with two of them, answers get the
      // first, the second, then the first again.
      rects.push_back(resizeTo(sizes[mappedResizes_++ % sizes.size()]));
    }
  }
  if (config_.repeatFirstAnswer && !repeatedFirst_ && !ready) {
    // In one write: the repeat is on its way before the client has read
    // the answer.
    repeatedFirst_ = true;
    answerAfterClient_ = true;
    std::vector<UpdateRect> whole;
    std::lock_guard<std::mutex> lock(mutex_);
    appendPicture(whole, picture_.bounds());
    // Built before the repeat, since updateBytes() may change the picture or put a colour map in
    // front, and the repeat has to follow from that state.
    Bytes bytes = updateBytes(rects);
    Bytes repeat = updateBytes(whole);
    bytes.insert(bytes.end(), repeat.begin(), repeat.end());
    write(std::move(bytes));
  } else if (ready && !readyCuts.empty())
    writePieces(*ready, readyCuts);
  else if (ready)
    writeShared(ready);
  else
    sendUpdate(rects, note);
  if (!lateRow.empty()) {
    // Encoded now, in the format the request came in.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<UpdateRect> row;
    appendPicture(row, lateRow);
    write(updateBytes(row), Then::Nothing, {}, std::chrono::milliseconds(config_.lateProbeRowMs));
  }
}

// Waits until the client has sent something, without reading it, or until heldLateWaitMs has
// passed. An interrupted poll starts the wait over.
void ServerConnection::awaitClient()
{
  pollfd wait{socket_.fd(), POLLIN, 0};
  while (poll(&wait, 1, config_.heldLateWaitMs) < 0 && errno == EINTR) {
  }
}

void ServerConnection::answerOnceClientActs(const ClientMessage& request)
{
  // Whatever the client sends now, it sent after this request: a viewer
  // that takes the held request's answer for this one acts on it first.
  awaitClient();
  sendArea(request);
}

// Answers with the requested area as the picture is now. An area outside the picture gives an
// update without rectangles.
void ServerConnection::sendArea(const ClientMessage& request)
{
  std::vector<UpdateRect> rects;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Rect area = clip({request.x, request.y, request.w, request.h}, picture_.width(), picture_.height());
    if (!area.empty())
      appendPicture(rects, area);
  }
  sendUpdate(rects);
}

// Draws a box for the key into the picture and leaves it for answerWithEcho(), which sends it as
// soon as a request is open.
void ServerConnection::echoKey()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int side = ServerConfig::kEchoSide;
    // At least one, so a picture narrower than a box does not lead to a division by zero.
    const int perRow = std::max(picture_.width() / side, 1);
    Rect box{static_cast<int>(typed_ % perRow) * side, picture_.height() - 2 * side, side, side};
    // In a low picture the row starts above the top edge, so the box is cut to what can be drawn,
    // possibly to nothing.
    box = clip(box, picture_.width(), picture_.height());
    // A glyph's outline in a colour other than the one it types over (the
    // row wraps), so that every echo changes the picture and is more than
    // one fill.
    const uint8_t level = static_cast<uint8_t>(40 + 37 * ((typed_ + typed_ / perRow) % 5));
    // With ten boxes a row, the first key draws at level 40 and the eleventh, on the same spot, at
    // 40 + 37 * (11 % 5) = 77.
    for (int y = box.y; y < box.y + box.h; y++)
      for (int x = box.x; x < box.x + box.w; x++) {
        bool edge = x == box.x || y == box.y || x == box.x + box.w - 1 || y == box.y + box.h - 1;
        bool stroke = (x - box.x) == (y - box.y) || (x + y) % 5 == 0;
        if (edge || stroke)
          picture_.at(x, y) = Rgba{level, uint8_t(255 - level), uint8_t(level / 2), 255};
      }
    typed_++;
    if (!box.empty())
      echoPending_.push_back(box);
  }
  answerWithEcho();
}

// Needs both an open request and a box to show, and is called when either arrives; whichever comes
// second sends the update.
void ServerConnection::answerWithEcho()
{
  std::vector<UpdateRect> rects;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!echoAwaited_ || echoPending_.empty())
      return;
    // Keys typed while no request was open go out together, one rectangle each.
    for (const Rect& box : echoPending_)
      appendPicture(rects, box);
    echoPending_.clear();
    echoAwaited_ = false;
  }
  sendUpdate(rects, "echo");
}

// Puts a request aside with the moment it is due, for whichever ticker runs. tickRefresh() answers
// at its own ticks and does not look at that moment.
void ServerConnection::holdRequest(const ClientMessage& request, uint64_t from)
{
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> lock(tickMutex_);
    Held held{request, now, kTolerance, from};
    if (config_.oneWriteTicks) {
      // The tick armed by a request before it, or one of its own.
      bool armed = !pendingRequests_.empty() && pendingRequests_.back().due > now;
      // With a period of 40 ms, a request at 0 is due at 40, and one at 10 joins it there rather
      // than waiting until 50.
      held.due = armed ? pendingRequests_.back().due : now + tickPeriod_;
      held.tolerance = ownWaitTolerance(tickPeriod_);
    } else if (config_.deferAnswers) {
      // After a long enough pause between requests the server counts as napping, and its wait is
      // drawn from the nap range.
      Clock::duration wait =
        now - lastRequest_ >= std::chrono::milliseconds(ServerConfig::kIdleMs)
          ? randomIn(random_, std::chrono::milliseconds(ServerConfig::kNapLeastMs),
                     std::chrono::milliseconds(ServerConfig::kNapMostMs))
          : randomIn(random_, std::chrono::milliseconds(config_.deferLeastMs),
                     std::chrono::milliseconds(config_.deferMostMs));
      wait = std::max<Clock::duration>(wait, std::chrono::milliseconds(config_.deferLeastMs));
      // Not before the request ahead of it, even if its own wait came out shorter. answerWhenDue()
      // looks at the front of the list alone and relies on this order.
      held.due = std::max(now + wait, lastDue_);
      held.tolerance = ownWaitTolerance(wait);
      lastDue_ = held.due;
    }
    lastRequest_ = now;
    pendingRequests_.push_back(held);
  }
  tickChanged_.notify_one();
}

// Sleeps until the oldest held request is due, then answers whatever has fallen due by then. Its
// clock runs from the requests, unlike that of tickRefresh().
void ServerConnection::answerWhenDue()
{
  if (config_.paced())
    paceThisThread();
  for (;;) {
    std::vector<ClientMessage> due;
    Clock::duration tolerance = kTolerance;
    {
      std::unique_lock<std::mutex> lock(tickMutex_);
      tickChanged_.wait(lock, [this] { return stopTicks_ || !pendingRequests_.empty(); });
      // Copied, because the wait below releases the lock. Newcomers join at the back and this
      // thread alone takes from the front, so the copy stays right. The list is empty here just
      // when the thread is to stop.
      const Held next = pendingRequests_.empty() ? Held{} : pendingRequests_.front();
      if (stopTicks_ || tickChanged_.wait_until(lock, next.due, [this] { return stopTicks_; }))
        return;
      tolerance = next.tolerance;
      notePaceLostPast(config_.oneWriteTicks ? "ScriptedServer's refresh ticks" : "ScriptedServer's deferred answers",
                       next.due, next.tolerance);
      const Clock::time_point now = Clock::now();
      // Set under the same lock that takes the requests off the list, so progress() cannot find
      // them in neither place.
      answeringFrom_ = pendingRequests_.front().from;
      while (!pendingRequests_.empty() && pendingRequests_.front().due <= now) {
        due.push_back(pendingRequests_.front().request);
        pendingRequests_.pop_front();
      }
    }
    if (config_.oneWriteTicks) {
      bool changed = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reads the flag and clears it in one step under the lock, so a change made meanwhile is
        // kept for the next tick.
        std::swap(changed, screenChanged_);
      }
      std::lock_guard<std::mutex> lock(tickMutex_);
      // A changed screen brings the period back to the first length; an unchanged one makes it a
      // step longer, up to the limit. The two locks are taken one after the other, not together.
      tickPeriod_ = changed ? std::chrono::milliseconds(ServerConfig::kOneWriteTickFirstMs)
                            : std::min(tickPeriod_ + std::chrono::milliseconds(ServerConfig::kRefreshStepMs),
                                       std::chrono::milliseconds(ServerConfig::kOneWriteTickLongestMs));
    }
    try {
      OnSchedule schedule(tolerance);
      answerTogether(due);
    } catch (const std::exception& e) {
      // An exception that left a thread's function would end the whole process, so it is logged as
      // a violation and the thread stops.
      violation(e.what());
      return;
    }
    answering(std::nullopt);
  }
}

// Ticks whether or not anything was asked, and answers at each tick what came in since the last.
void ServerConnection::tickRefresh()
{
  if (config_.paced())
    paceThisThread();
  const std::chrono::milliseconds start(ServerConfig::kRefreshStartMs), step(ServerConfig::kRefreshStepMs),
    longest(ServerConfig::kRefreshMaxMs);
  std::chrono::milliseconds period = start;
  Clock::time_point next = Clock::now() + period;
  for (;;) {
    std::deque<Held> due;
    {
      std::unique_lock<std::mutex> lock(tickMutex_);
      // holdRequest() wakes this wait too, but the predicate looks at the stop flag alone, so a
      // request does not bring the tick forward.
      if (tickChanged_.wait_until(lock, next, [this] { return stopTicks_; }))
        return;
      if (!pendingRequests_.empty())
        answeringFrom_ = pendingRequests_.front().from;
      due.swap(pendingRequests_);
    }
    // A tick with nothing to answer sends nothing, however late.
    if (!due.empty())
      notePaceLostPast("ScriptedServer's refresh ticks", next, ownWaitTolerance(period));
    std::vector<ClientMessage> requests;
    for (const Held& held : due)
      requests.push_back(held.request);
    try {
      OnSchedule schedule(ownWaitTolerance(period));
      answerTogether(requests);
    } catch (const std::exception& e) {
      violation(e.what());
      return;
    }
    answering(std::nullopt);
    bool changed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Read after answering, so a change that the answers themselves made, such as a new size,
      // also shortens the next period.
      std::swap(changed, screenChanged_);
    }
    period = changed ? start : std::min(period + step, longest);
    // Counted from the planned tick rather than from now, so small delays do not add up. After a
    // long delay the next tick comes at once, and missed ones are not made up.
    next = std::max(next + period, Clock::now());
  }
}

void ServerConnection::sendUnaskedBands()
{
  if (config_.paced())
    paceThisThread();
  const std::chrono::milliseconds period(config_.unaskedBandMs);
  for (;;) {
    const Clock::time_point due = Clock::now() + period;
    {
      // A mutex of its own, apart from the tickers', since this thread may run beside one of them.
      std::unique_lock<std::mutex> lock(unaskedMutex_);
      if (unaskedChanged_.wait_until(lock, due, [this] { return stopUnasked_; }))
        return;
    }
    notePaceLostPast("ScriptedServer's unasked bands", due, ownWaitTolerance(period));
    try {
      OnSchedule schedule(ownWaitTolerance(period));
      // Held from the test of formatChanging_ until the band is queued, so no format change can
      // begin in between; hence the variant of sendUpdate() that does not lock.
      std::lock_guard<std::mutex> lock(mutex_);
      if (formatChanging_)
        continue;
      Rect band = {0, 0, picture_.width(), std::min(ServerConfig::kUnaskedBandRows, picture_.height())};
      sendUpdateLocked({UpdateRect::picture(band, encoding::Raw)}, "other");
    } catch (const std::exception& e) {
      violation(e.what());
      return;
    }
  }
}

void ServerConnection::stopTicks()
{
  stopThread(tickMutex_, tickChanged_, stopTicks_, ticker_);
  stopThread(unaskedMutex_, unaskedChanged_, stopUnasked_, unasked_);
}

// Called with mutex_ held, as it reads the client's list. The client's order decides, and
// encodings the encoders do not support are passed over; Raw remains when none fits.
int ServerConnection::answerEncoding() const
{
  if (config_.answerEncoding != ServerConfig::kFirstClientEncoding)
    return config_.answerEncoding;
  for (int32_t e : clientEncodings_)
    if (EncoderSet::supports(e))
      return e;
  return encoding::Raw;
}

// Adds rectangles that cover area, split and encoded as configured. mutex_ must be held. Pixels
// are encoded later, in updateBytes().
void ServerConnection::appendPicture(std::vector<UpdateRect>& rects, const Rect& area) const
{
  const int band = ServerConfig::kPauseBandRows;
  // Splits a high area into bands and calls itself for each; a band is no higher than the limit,
  // so the recursion ends there. 250 rows in bands of 100 would become 100, 100 and 50, and the
  // changes of y are where updateBytes() puts the pauses.
  if (config_.rectPauseMs > 0 && !config_.wholeScreenZrle && area.h > band) {
    for (int y = area.y; y < area.y + area.h; y += band)
      appendPicture(rects, {area.x, y, area.w, std::min(band, area.y + area.h - y)});
    return;
  }
  if (config_.wholeScreenZrle) {
    // Each answer compressed on its own, so that a still screen costs as
    // much every time, as with servers that start every update afresh.
    Deflater::setReplayable(true);
    rects.push_back(UpdateRect::picture(area, encoding::ZRLE));
    return;
  }
  // The encoding for tiles of one colour: the first of these four that the client lists. The order
  // is the server's, and -1 means none of them can be used.
  int fill = -1;
  if (config_.fillSolid)
    for (int e : {encoding::RRE, encoding::Hextile, encoding::TRLE, encoding::ZRLE})
      if (fill < 0 && std::find(clientEncodings_.begin(), clientEncodings_.end(), e) != clientEncodings_.end())
        fill = e;
  if (fill < 0) {
    rects.push_back(UpdateRect::picture(area, answerEncoding()));
    return;
  }
  const int tile = 64;
  for (int y = area.y; y < area.y + area.h; y += tile)
    for (int x = area.x; x < area.x + area.w; x += tile) {
      Rect t{x, y, std::min(tile, area.x + area.w - x), std::min(tile, area.y + area.h - y)};
      // Compares the tile's pixels with its first one and stops at the first that differs.
      bool solid = true;
      for (int ty = t.y; solid && ty < t.y + t.h; ty++)
        for (int tx = t.x; solid && tx < t.x + t.w; tx++)
          solid = picture_.at(tx, ty) == picture_.at(t.x, t.y);
      rects.push_back(UpdateRect::picture(t, solid ? fill : answerEncoding()));
    }
}

// Cut from the first picture and not from the current one, which an earlier size change may have
// made smaller, so that a larger size finds its content again.
UpdateRect ServerConnection::resizeTo(const std::pair<int, int>& size) const
{
  return UpdateRect::desktopSize(size.first, size.second, served_.crop({0, 0, size.first, size.second}));
}

// Logs first and then shuts the connection down, which also ends the reading side, so the
// violation comes before the Disconnected record.
void ServerConnection::violation(const std::string& text)
{
  ClientMessage m;
  m.kind = ClientMessage::Kind::ProtocolViolation;
  m.text = text;
  record(m);
  socket_.shutdown();
}

void ServerConnection::record(ClientMessage m)
{
  m.connection = index_;
  // A message that handle() stamped on arrival keeps that time; a negative value means not stamped
  // yet.
  if (config_.echoKeys && m.atUs < 0)
    m.atUs = nowUs();
  log_.add(std::move(m));
}

void ServerConnection::sendUpdate(const std::vector<UpdateRect>& rects, const std::string& note)
{
  std::lock_guard<std::mutex> lock(mutex_);
  sendUpdateLocked(rects, note);
}

// For callers that hold mutex_ already. Building and queueing under one lock keeps updates in the
// order in which they changed the picture.
void ServerConnection::sendUpdateLocked(const std::vector<UpdateRect>& rects, const std::string& note)
{
  std::vector<Cut> cuts;
  Bytes bytes = updateBytes(rects, &cuts);
  // The note leads to an UpdateSent record once the bytes are written, which is wanted with
  // echoKeys only. An update sent in pieces carries none.
  if (cuts.empty())
    write(std::move(bytes), Then::Nothing, config_.echoKeys ? note : std::string());
  else
    writePieces(bytes, cuts);
}

void ServerConnection::sendColourMap(int first, const std::vector<MapEntry>& entries)
{
  std::lock_guard<std::mutex> lock(mutex_);
  write(colourMapBytes(first, entries));
}

void ServerConnection::sendMessage(int type, const Bytes& body)
{
  std::lock_guard<std::mutex> lock(mutex_);
  write(messageBytes(type, body));
}

// Sends a message in frames of a chosen size, each as a write of its own. Zero, or more than a
// frame can hold, means the largest size.
void ServerConnection::sendFramed(int type, const Bytes& body, size_t framePayload)
{
  if (!framed_)
    throw std::runtime_error("framed message on a plain connection");
  size_t piece = framePayload == 0 ? kMaxFramePayload : std::min(framePayload, kMaxFramePayload);
  Bytes payload = WireWriter().u16(static_cast<unsigned>(type)).bytes(body).take();
  // Held across the loop, so that no other message gets between the frames of this one.
  std::lock_guard<std::mutex> lock(mutex_);
  size_t pos = 0;
  do {
    size_t n = std::min(piece, payload.size() - pos);
    bool last = pos + n == payload.size();
    // A payload of 5 bytes in pieces of 2 gets the headers 0x0002, 0x0002 and 0x8001.
    write(WireWriter().u16(static_cast<unsigned>(n | (last ? 0x8000 : 0))).bytes(payload.data() + pos, n).take());
    pos += n;
  } while (pos < payload.size());
}

void ServerConnection::sendRaw(const Bytes& bytes)
{
  std::lock_guard<std::mutex> lock(mutex_);
  write(bytes);
}

Bytes ServerConnection::messageBytes(int type, const Bytes& body) const
{
  if (!framed_) {
    Bytes out{static_cast<uint8_t>(type)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  return frames(WireWriter().u16(static_cast<unsigned>(type)).bytes(body).take(), kMaxFramePayload);
}

Bytes ServerConnection::colourMapBytes(int first, const std::vector<MapEntry>& entries) const
{
  WireWriter body;
  body.u8(0).u16(static_cast<unsigned>(first)).u16(static_cast<unsigned>(entries.size()));
  for (const MapEntry& e : entries)
    body.u16(e.red).u16(e.green).u16(e.blue);
  return messageBytes(kColourMap, body.take());
}

// Hands over the map a colour-mapped client needs, once per format, and counts it as sent. The
// caller has to send what it gets, or the client stays without.
Bytes ServerConnection::takeColourMap()
{
  if (!config_.sendColourMap || clientFormat_.trueColour || mapSentFor_ == clientFormat_)
    return {};
  mapSentFor_ = clientFormat_;
  return colourMapBytes(0, clientFormat_.colourMap());
}

// Encodes an update and at the same time applies it: copies and size changes alter picture_ in the
// order of the rectangles, so later ones see the result. Call it with mutex_ held and queue the
// bytes before releasing it. cuts receives offsets into the returned bytes, a leading colour map
// included.
Bytes ServerConnection::updateBytes(const std::vector<UpdateRect>& rects, std::vector<Cut>* cuts)
{
  using Content = UpdateRect::Content;
  Bytes out;
  if (std::any_of(rects.begin(), rects.end(), [](const UpdateRect& u) {
        return u.content == Content::Picture || u.content == Content::Cursor;
      }))
    out = takeColourMap();

  auto append = [&out](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  if (framed_)
    append(messageBytes(kUpdateStart, {}));
  else
    append(WireWriter().u8(kFramebufferUpdate).u8(0).u16(static_cast<unsigned>(rects.size())).take());

  for (size_t i = 0; i < rects.size(); i++) {
    const UpdateRect& u = rects[i];
    WireWriter rect;
    rect.u16(static_cast<unsigned>(u.rect.x)).u16(static_cast<unsigned>(u.rect.y));
    rect.u16(static_cast<unsigned>(u.rect.w)).u16(static_cast<unsigned>(u.rect.h));
    if (!framed_)
      rect.s32(u.encoding);
    switch (u.content) {
    case Content::Picture:
      rect.bytes(encoders_->encode(u.encoding, picture_, u.rect, clientFormat_));
      break;
    case Content::Body:
      rect.bytes(u.body);
      break;
    case Content::Copy:
      rect.bytes(encodeCopyRect(u.srcX, u.srcY));
      picture_.copyRect(u.rect, u.srcX, u.srcY);
      stillScreen_.reset();
      screenChanged_ = true;
      break;
    case Content::DesktopSize:
      // Without a picture of its own, a new size is filled with the test pattern.
      picture_ = u.shape.empty() ? Image::testPattern(u.rect.w, u.rect.h) : u.shape;
      stillScreen_.reset();
      screenChanged_ = true;
      break;
    case Content::Cursor:
      rect.bytes(encodeCursor(u.shape, clientFormat_));
      break;
    case Content::AlphaCursor:
      rect.s32(u.pixelEncoding);
      rect.bytes(encoders_->encode(u.pixelEncoding, u.shape, u.shape.bounds(),
                                   WirePixelFormat::rgba8888BigEndian()));
      break;
    }
    Bytes bytes = rect.take();
    if (framed_) {
      WireWriter message;
      // The message type carries the encoding's low 15 bits under the top bit: 16 becomes 0x8010
      // and -239 becomes 0xff11.
      message.u16(0x8000u | (static_cast<unsigned>(u.encoding) & 0x7fffu)).bytes(bytes);
      bytes = frames(message.take(), kMaxFramePayload);
    }
    // The 12 bytes below are 8 of position and size with 4 of encoding when plain, or 2 of frame
    // length, 2 of type and the same 8 when framed.
    if (cuts) {
      // A rectangle's header is 12 bytes, plain or in its first frame.
      const size_t header = 12;
      // A pause belongs between bands, so rectangles side by side at the same y go together.
      bool newBand = i > 0 && u.rect.y != rects[i - 1].rect.y;
      if (config_.rectPauseMs > 0 && newBand)
        cuts->push_back({out.size(), true});
      else if (config_.refreshTicks && i > 0)
        cuts->push_back({out.size(), false});
      // Lets the header go out apart from the pixels, as a separate piece.
      if (config_.refreshTicks && bytes.size() > header)
        cuts->push_back({out.size() + header, false});
    }
    append(bytes);
  }
  if (framed_)
    append(messageBytes(kUpdateEnd, {}));
  return out;
}

// The way into the queue for a single piece. It returns without waiting for the socket; then is
// carried out by the writer after the bytes.
void ServerConnection::write(Bytes bytes, Then then, const std::string& note, std::chrono::milliseconds wait)
{
  {
    // Sealing and queueing share one hold of the lock: sealed records depend on their order, and
    // two threads could otherwise queue them the wrong way round.
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (rfb5_)
      bytes = rfb5_->protect(bytes);
    else if (sealed_)
      bytes = ra2_->seal(bytes);
    // Counted after sealing, as the bytes that go on the line.
    queued_ += bytes.size();
    Clock::duration late = wait.count() > 0 ? std::max(tolerance(), ownWaitTolerance(wait)) : tolerance();
    // The queue keeps its order whatever the times, so an entry with a long wait also holds back
    // those queued after it.
    queue_.push_back({std::move(bytes), then, nullptr, sendAt() + wait, late, note});
  }
  queueChanged_.notify_one();
}

// Queues a message that may be sent many times without copying it. A sealed connection needs fresh
// bytes for every sending, so there the shared ones stay as they are and a sealed copy is queued.
void ServerConnection::writeShared(FrameCycle::Message bytes)
{
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (rfb5_)
      queue_.push_back({rfb5_->protect(*bytes), Then::Nothing, nullptr, sendAt(), tolerance(), {}});
    else if (sealed_)
      queue_.push_back({ra2_->seal(*bytes), Then::Nothing, nullptr, sendAt(), tolerance(), {}});
    else
      queue_.push_back({Bytes(), Then::Nothing, std::move(bytes), sendAt(), tolerance(), {}});
    // bytes may have been moved from by now, so the size is taken from the queued entry.
    const Outgoing& last = queue_.back();
    queued_ += last.shared ? last.shared->size() : last.bytes.size();
  }
  queueChanged_.notify_one();
}

// Queues one message as separate writes, split at ascending offsets. The lock is held throughout,
// so nothing else gets in between.
void ServerConnection::writePieces(const Bytes& bytes, const std::vector<Cut>& cuts)
{
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    Clock::time_point due = sendAt();
    Clock::duration tolerance = this->tolerance();
    size_t from = 0;
    // One round more than there are cuts, for the rest after the last. With 250 bytes, a pausing
    // cut at 100 and a plain one at 200, bytes 0 to 99 are due at once and the other two pieces
    // after the pause.
    for (size_t i = 0; i <= cuts.size(); i++) {
      size_t to = i < cuts.size() ? cuts[i].at : bytes.size();
      if (to > from) {
        Bytes piece(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
        if (rfb5_)
          piece = rfb5_->protect(piece);
        else if (sealed_)
          piece = ra2_->seal(piece);
        queued_ += piece.size();
        queue_.push_back({std::move(piece), Then::Nothing, nullptr, due, tolerance, {}});
      }
      if (i < cuts.size() && cuts[i].pause) {
        // Moves the time of everything after this cut, so pauses add up from band to band.
        due += std::chrono::milliseconds(config_.rectPauseMs);
        tolerance = std::max(tolerance, ownWaitTolerance(std::chrono::milliseconds(config_.rectPauseMs)));
      }
      from = to;
    }
  }
  queueChanged_.notify_one();
}

// The writer thread: takes entries in order, waits until each is due, writes it and carries out
// what is to follow. Having a single writer keeps the bytes of two entries from mixing.
void ServerConnection::writeQueued()
{
  if (config_.paced())
    paceThisThread();
  // Something queued while the writer was still writing, held up by a
  // client that does not read or by the line's rate, is due from the
  // moment the writer is done.
  Clock::time_point done = Clock::now();
  for (;;) {
    Outgoing next;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queueChanged_.wait(lock, [this] { return stopWriter_ || !queue_.empty(); });
      // What is still queued is dropped.
      if (stopWriter_)
        return;
      next = std::move(queue_.front());
      queue_.pop_front();
      // Waits with the lock released, so others can go on queueing. The entry is already out of
      // the queue, and no newcomer can overtake it.
      if (queueChanged_.wait_until(lock, next.due, [this] { return stopWriter_; }))
        return;
    }
    // Without a pace of its own the server writes as soon as the machine
    // lets it, as a real one beside the test would: late then, it lost
    // no pace, and a run it took part in measured the line set up.
    if (config_.paced())
      notePaceLostPast("ScriptedServer's writer", std::max(next.due, done), next.tolerance);
    // A client that has gone is noticed by the reading side.
    const Bytes& bytes = next.shared ? *next.shared : next.bytes;
    if (config_.throttleKbps > 0) {
      if (!writeThrottled(bytes))
        return;
    } else {
      socket_.writeAll(bytes.data(), bytes.size());
    }
    // Logged after the write, so its time is that of the bytes leaving and not of their being
    // queued.
    if (!next.note.empty()) {
      ClientMessage sent;
      sent.kind = ClientMessage::Kind::UpdateSent;
      sent.value = static_cast<uint32_t>(bytes.size());
      sent.text = next.note;
      record(sent);
    }
    if (next.then == Then::ShutdownWrite)
      socket_.shutdownWrite();
    else if (next.then == Then::Shutdown)
      socket_.shutdown();
    else if (next.then == Then::Reset)
      socket_.reset();
    done = Clock::now();
  }
}

// Returns false only when the writer is to stop. A failed write returns true, and the writer goes
// on to the entry's closing action.
bool ServerConnection::writeThrottled(const Bytes& bytes)
{
  // Pieces of about 10 ms each, at most a network packet's payload (or of
  // the size asked for), every one handed over once the line would have
  // carried it.
  const double bytesPerSecond = config_.throttleKbps * 125.0;
  // At 1000 kbit/s the line carries 125000 bytes a second, and a hundredth of that is 1250 bytes.
  // At 8000 kbit/s it would be 10000, which is cut to 1448.
  const size_t piece = config_.throttlePieceBytes > 0
                        ? config_.throttlePieceBytes
                        : std::clamp<size_t>(static_cast<size_t>(bytesPerSecond / 100), 1, 1448);
  auto lineTime = [&](size_t n) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / bytesPerSecond));
  };
  // A piece late by less than its own line time lands beside the next, as
  // a line in larger pieces would have it; later, pieces bunch.
  const Clock::duration tolerance = std::max(kTolerance, lineTime(piece));
  Clock::time_point start = Clock::now();
  // When the last piece was written: a client that did not read held the
  // line up, which is no loss of pace.
  Clock::time_point done = start;
  for (size_t sent = 0; sent < bytes.size();) {
    size_t n = std::min(piece, bytes.size() - sent);
    // Reckoned from the start over all bytes so far, so rounding and small delays do not add up
    // from piece to piece.
    auto due = start + lineTime(sent + n);
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      // New entries wake this wait as well, but only the stop flag ends it before its time.
      if (queueChanged_.wait_until(lock, due, [this] { return stopWriter_; }))
        return false;
    }
    notePaceLostPast("ScriptedServer's line rate", std::max(due, done), tolerance);
    if (!socket_.writeAll(bytes.data() + sent, n))
      return true;
    sent += n;
    // Held up past the piece's time (by a client that does not read, or a
    // late wake-up), the line goes on at its rate from here rather than
    // rushing out what it owes, as a line that waited for its receiver.
    done = Clock::now();
    if (done > due + tolerance)
      start += done - due;
  }
  return true;
}

// The line's delay is added to the due time of each entry, not slept through by the caller, so
// several messages can be under way at once.
std::chrono::steady_clock::time_point ServerConnection::sendAt() const
{
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.latencyMs);
}

// The larger of what the thread's schedule allows and what the line's delay does: with 100 ms of
// latency and no schedule, 10 ms.
std::chrono::steady_clock::duration ServerConnection::tolerance() const
{
  return std::max(writeTolerance, ownWaitTolerance(std::chrono::milliseconds(config_.latencyMs)));
}

// Comes after stopTicks() in run() and in the destructor, so the tickers have ended by the time
// nobody empties the queue any more.
void ServerConnection::stopWriter()
{
  stopThread(queueMutex_, queueChanged_, stopWriter_, writer_);
}

} // namespace zortest
