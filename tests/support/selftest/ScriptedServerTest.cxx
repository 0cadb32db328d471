// The fixtures checked against a client written out byte by byte here.

#include "tests/support/BusyLoops.h"
#include "tests/support/Deflater.h"
#include "tests/support/Encodings.h"
#include "tests/support/Pacing.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WireReader.h"
#include "tests/support/ZorAuth.h"
#include "tests/support/ZrleEncoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <zlib.h>

namespace zortest {
namespace {

using Kind = ClientMessage::Kind;

class RawClient {
public:
  explicit RawClient(int port) : socket_(TestSocket::connectLoopback(port)) {}

  Bytes read(size_t n)
  {
    Bytes b(n);
    EXPECT_TRUE(socket_.readExact(b.data(), n)) << "server closed early";
    return b;
  }
  uint32_t readU32() { return WireReader(read(4)).u32(); }
  void write(const Bytes& b) { ASSERT_TRUE(socket_.writeAll(b.data(), b.size())); }
  void write(const std::string& s) { write(Bytes(s.begin(), s.end())); }

  // One framed message: its type and body.
  std::pair<int, Bytes> readFramed()
  {
    Bytes payload;
    for (;;) {
      WireReader header(read(2));
      uint16_t h = header.u16();
      Bytes part = read(h & 0x7fff);
      payload.insert(payload.end(), part.begin(), part.end());
      if (h & 0x8000)
        break;
    }
    WireReader r(payload);
    int type = r.u16();
    return {type, r.rest()};
  }
  void writeFramed(int type, const Bytes& body)
  {
    WireWriter w;
    w.u16(0x8000u | static_cast<unsigned>(body.size() + 2)).u16(static_cast<unsigned>(type)).bytes(body);
    write(w.take());
  }

  // Speaks RFB 3.8 and picks the one security type offered.
  void chooseSecurity(uint8_t type)
  {
    read(12);
    write("RFB 003.008\n");
    read(2);
    write(Bytes{type});
  }

  // Speaks the server's version with security None and sends ClientInit;
  // ServerInit is read and dropped.
  void startSession(const ServerConfig& config, bool framed)
  {
    read(12);
    write(config.version);
    read(2);
    write(Bytes{kSecNone});
    readU32();
    if (framed) {
      writeFramed(16, {1});
      readFramed();
    } else {
      write(Bytes{1});
      read(24 + config.desktopName.size());
    }
  }

  // Data segments the client has received so far: one for each write of
  // the server's under 64 KB on loopback.
  uint32_t segmentsIn() const
  {
    tcp_info info = {};
    socklen_t len = sizeof(info);
    getsockopt(socket_.fd(), IPPROTO_TCP, TCP_INFO, &info, &len);
    return info.tcpi_data_segs_in;
  }

  bool closedByServer()
  {
    uint8_t b;
    return !socket_.readExact(&b, 1);
  }

private:
  TestSocket socket_;
};

TEST(ScriptedServer, PlainHandshakeAndRawAnswer)
{
  ServerConfig config;
  config.width = 40;
  config.height = 30;
  config.desktopName = "desk";
  ScriptedServer server(config);
  RawClient client(server.port());

  EXPECT_EQ(std::string("RFB 003.008\n"), std::string(reinterpret_cast<char*>(client.read(12).data()), 12));
  client.write("RFB 003.008\n");
  EXPECT_EQ((Bytes{1, kSecNone}), client.read(2));
  client.write(Bytes{kSecNone});
  EXPECT_EQ(0u, client.readU32());
  client.write(Bytes{1});

  WireReader init(client.read(2 + 2 + 16 + 4 + 4));
  EXPECT_EQ(40, init.u16());
  EXPECT_EQ(30, init.u16());
  Bytes pf = init.bytes(16);
  EXPECT_EQ(WirePixelFormat::rgb888(), WirePixelFormat::fromWire(pf.data()));
  EXPECT_EQ(4u, init.u32());

  WireWriter request;
  request.u8(3).u8(0).u16(2).u16(3).u16(10).u16(5);
  client.write(request.take());

  Bytes expected = WireWriter().u8(0).u8(0).u16(1).u16(2).u16(3).u16(10).u16(5).s32(encoding::Raw).take();
  Bytes pixels = encodeRaw(Image::testPattern(40, 30), {2, 3, 10, 5}, WirePixelFormat::rgb888());
  expected.insert(expected.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(expected, client.read(expected.size()));

  std::optional<ClientMessage> req = server.waitFor(is(Kind::FramebufferUpdateRequest));
  ASSERT_TRUE(req);
  EXPECT_EQ("FramebufferUpdateRequest incremental=0 x=2 y=3 w=10 h=5 formatChange=0", req->toString());

  client.write(WireWriter().u8(4).u8(1).u16(0).u32(0x61).take());
  ASSERT_TRUE(server.waitFor(is(Kind::KeyEvent)));
  std::vector<std::string> lines;
  for (const ClientMessage& m : server.messages())
    lines.push_back(m.toString());
  EXPECT_EQ((std::vector<std::string>{"Version RFB 003.008", "SecurityChoice type=1",
                                      "ClientInit shared=1", lines[3],
                                      "KeyEvent down=1 key=0x61"}),
            lines);
}

// Paced as a slow, long line: the answer sets out the latency after the
// request, and each piece comes once the line has carried it, the first
// too.
TEST(ScriptedServer, ThrottleAndLatencyPaceWhatTheServerSends)
{
  ServerConfig config;
  config.width = 40;
  config.height = 30;
  config.throttleKbps = 2000;
  config.latencyMs = 100;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);

  using Clock = std::chrono::steady_clock;
  Clock::time_point asked = Clock::now();
  client.write(WireWriter().u8(3).u8(0).u16(0).u16(0).u16(40).u16(30).take());
  client.read(16);
  Clock::time_point first = Clock::now();
  client.read(40 * 30 * 4);
  Clock::time_point last = Clock::now();
  EXPECT_LE(std::chrono::microseconds(100000 + 1448 * 1000000LL / 250000), first - asked);
  EXPECT_LE(std::chrono::microseconds(100000 + (40 * 30 * 4 + 16) * 1000000LL / 250000), last - asked);
}

TEST(ScriptedServer, FramedZorAuthSessionAnswersRequestsAndSyncs)
{
  ServerConfig config;
  config.version = "RFB 004.001\n";
  config.securityTypes = {kSecNone, kSecZorAuth};
  config.password = "secret";
  config.width = 20;
  config.height = 10;
  config.answerEncoding = encoding::ZRLE;
  ScriptedServer server(config);
  RawClient client(server.port());

  client.read(12);
  client.write("RFB 004.001\n");
  EXPECT_EQ((Bytes{2, kSecNone, kSecZorAuth}), client.read(3));
  client.write(Bytes{kSecZorAuth});
  Challenge challenge;
  Bytes c = client.read(16);
  std::copy(c.begin(), c.end(), challenge.begin());
  Challenge response = zorAuthResponse(challenge, "secret");
  client.write(Bytes(response.begin(), response.end()));
  EXPECT_EQ(0u, client.readU32());

  client.writeFramed(16, {1});
  auto [initType, init] = client.readFramed();
  EXPECT_EQ(16, initType);
  EXPECT_EQ(2u + 2 + 16 + 1 + config.desktopName.size(), init.size());

  client.writeFramed(20, WireWriter().u32(0x20ccd721).u8(0).take());
  auto [syncType, sync] = client.readFramed();
  EXPECT_EQ(20, syncType);
  EXPECT_EQ(WireWriter().u32(0x20ccd721).u8(1).take(), sync);

  client.writeFramed(3, WireWriter().u16(0).u16(0).u16(20).u16(10).u8(0).u8(0).take());
  EXPECT_EQ(4, client.readFramed().first);
  auto [rectType, rect] = client.readFramed();
  EXPECT_EQ(0x8000 | encoding::ZRLE, rectType);
  ZrleEncoder zrle(false);
  Bytes expected = WireWriter().u16(0).u16(0).u16(20).u16(10).take();
  Bytes body = zrle.encode(Image::testPattern(20, 10), {0, 0, 20, 10}, WirePixelFormat::rgb888());
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(expected, rect);
  EXPECT_EQ(5, client.readFramed().first);

  std::optional<ClientMessage> auth = server.waitFor(is(Kind::AuthResponse));
  ASSERT_TRUE(auth);
  EXPECT_TRUE(auth->flag);
}

// Cycled frames on a framed connection: every request answered in the
// framed form, the rectangles one zlib stream whose pictures come round.
TEST(ScriptedServer, FramedCycleAnswersEveryRequest)
{
  const int w = 64, h = 48, frames = 4;
  ServerConfig config;
  config.version = "RFB 004.001\n";
  config.width = w;
  config.height = h;
  config.answerEncoding = encoding::ZRLE;
  config.answer = UpdateAnswer::Every;
  config.cycleFrames = frames;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, true);

  z_stream zs{};
  ASSERT_EQ(Z_OK, inflateInit(&zs));
  std::vector<Bytes> tiles;
  for (int n = 0; n < 2 * frames + 1; n++) {
    client.writeFramed(3, WireWriter().u16(0).u16(0).u16(w).u16(h).u8(n > 0).u8(0).take());
    ASSERT_EQ(4, client.readFramed().first) << n;
    auto [type, rect] = client.readFramed();
    ASSERT_EQ(0x8000 | encoding::ZRLE, type) << n;
    WireReader in(rect);
    ASSERT_EQ((Bytes{0, 0, 0, 0, 0, w, 0, h}), in.bytes(8));
    Bytes compressed = in.rest();
    Bytes out(size_t(w) * h * 4 + 1024);
    zs.next_in = compressed.data();
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(Z_OK, inflate(&zs, Z_SYNC_FLUSH)) << n;
    EXPECT_EQ(0u, zs.avail_in) << n;
    out.resize(out.size() - zs.avail_out);
    tiles.push_back(out);
    ASSERT_EQ(5, client.readFramed().first) << n;
  }
  inflateEnd(&zs);
  Deflater::setReplayable(false);
  for (int n = 0; n < frames; n++) {
    EXPECT_EQ(tiles[n], tiles[n + frames]) << n;
    EXPECT_NE(tiles[n], tiles[n + 1]) << n;
  }
  EXPECT_FALSE(server.waitFor(is(Kind::Disconnected), Timeout{0}));
}

TEST(ScriptedServer, WrongZorAuthAnswerIsRefusedWithReason)
{
  ServerConfig config;
  config.securityTypes = {kSecZorAuth};
  config.password = "secret";
  config.failureReason = "wrong password";
  ScriptedServer server(config);
  RawClient client(server.port());

  client.chooseSecurity(kSecZorAuth);
  client.read(16);
  client.write(Bytes(16, 0));
  EXPECT_EQ(1u, client.readU32());
  uint32_t length = client.readU32();
  Bytes reason = client.read(length);
  EXPECT_EQ("wrong password", std::string(reason.begin(), reason.end()));
  EXPECT_TRUE(client.closedByServer());
  std::optional<ClientMessage> auth = server.waitFor(is(Kind::AuthResponse));
  ASSERT_TRUE(auth);
  EXPECT_FALSE(auth->flag);
}

TEST(ScriptedServer, ScriptedAnswersComeBeforeThePicture)
{
  ServerConfig config;
  config.answers = {{UpdateRect::copy({0, 0, 4, 4}, 8, 8)}};
  config.afterSecurityResult = {0xee};
  ScriptedServer server(config);
  RawClient client(server.port());
  client.chooseSecurity(kSecNone);
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0xee}), client.read(5));
  client.write(Bytes{1});
  client.read(20);
  client.read(client.readU32());

  Bytes request = WireWriter().u8(3).u8(0).u16(0).u16(0).u16(1).u16(1).take();
  client.write(request);
  EXPECT_EQ(WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(4).u16(4).s32(encoding::CopyRect)
              .u16(8).u16(8).take(),
            client.read(20));
  client.write(request);
  EXPECT_EQ(WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(1).u16(1).s32(encoding::Raw).take(),
            client.read(16));
  client.read(4);
  // The server's picture followed the copy.
  Image pattern = Image::testPattern(640, 480);
  EXPECT_EQ(pattern.at(8, 8), server.image().at(0, 0));
}

// A desktop that changes size at once: the first request gets the size
// alone, then the whole new picture (the old one's top left); the next
// request counts as answered by it, the one after that is answered again.
TEST(ScriptedServer, ResizeFirstSendsTheSizeAloneThenThePictureAndMergesTheNextRequest)
{
  ServerConfig config;
  config.width = 8;
  config.height = 6;
  config.resizeFirstWidth = 4;
  config.resizeFirstHeight = 5;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);

  auto request = [](int w, int h) { return WireWriter().u8(3).u8(0).u16(0).u16(0).u16(w).u16(h).take(); };
  auto header = [](int w, int h, int encoding) {
    return WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(w).u16(h).s32(encoding).take();
  };
  client.write(request(8, 6));
  EXPECT_EQ(header(4, 5, encoding::DesktopSize), client.read(16));
  // Asked for as the size change came, before the picture goes: merged
  // into it (a machine too busy to ask within the picture's delay gets the
  // picture twice, the second for this request).
  client.write(request(4, 5));
  Bytes picture = header(4, 5, encoding::Raw);
  Bytes pixels = encodeRaw(Image::testPattern(8, 6).crop({0, 0, 4, 5}), {0, 0, 4, 5}, WirePixelFormat::rgb888());
  picture.insert(picture.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(picture, client.read(picture.size()));

  client.write(request(1, 1));
  Bytes next = client.read(16);
  if (next == header(4, 5, encoding::Raw)) {
    client.read(pixels.size());
    next = client.read(16);
  }
  EXPECT_EQ(header(1, 1, encoding::Raw), next);
  client.read(4);
}

// Fill mode: one-colour tiles go in RRE once the client lists it, even
// behind another encoding; a client listing Raw alone gets the area whole.
TEST(ScriptedServer, FillSolidSendsOneColourTilesInAFillEncodingTheClientLists)
{
  ServerConfig config;
  Image picture(100, 70, {32, 128, 64, 255});
  picture.at(80, 10) = {200, 10, 10, 255};
  config.image = picture;
  config.fillSolid = true;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);

  auto setEncodings = [](std::vector<int> list) {
    WireWriter w;
    w.u8(2).u8(0).u16(static_cast<unsigned>(list.size()));
    for (int e : list)
      w.s32(e);
    return w.take();
  };
  auto header = [](const Rect& r, int encoding) {
    return WireWriter().u16(r.x).u16(r.y).u16(r.w).u16(r.h).s32(encoding).take();
  };
  auto append = [](Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); };
  const WirePixelFormat pf = WirePixelFormat::rgb888();
  Bytes request = WireWriter().u8(3).u8(0).u16(0).u16(0).u16(100).u16(70).take();

  client.write(setEncodings({encoding::Hextile, encoding::RRE, encoding::Raw}));
  client.write(request);
  Bytes expected = WireWriter().u8(0).u8(0).u16(4).take();
  struct Tile {
    Rect r;
    int encoding;
  } tiles[] = {{{0, 0, 64, 64}, encoding::RRE},
               {{64, 0, 36, 64}, encoding::Raw},
               {{0, 64, 64, 6}, encoding::RRE},
               {{64, 64, 36, 6}, encoding::RRE}};
  for (const Tile& t : tiles) {
    append(expected, header(t.r, t.encoding));
    append(expected, t.encoding == encoding::RRE ? encodeRre(picture, t.r, pf) : encodeRaw(picture, t.r, pf));
  }
  EXPECT_EQ(expected, client.read(expected.size()));

  client.write(setEncodings({encoding::Raw, encoding::DesktopSize}));
  client.write(request);
  expected = WireWriter().u8(0).u8(0).u16(1).take();
  append(expected, header(picture.bounds(), encoding::Raw));
  append(expected, encodeRaw(picture, picture.bounds(), pf));
  EXPECT_EQ(expected, client.read(expected.size()));
}

// Whole-screen mode: any request, incremental and for one pixel in Raw,
// gets one ZRLE rectangle of the whole screen, about as large each time.
TEST(ScriptedServer, WholeScreenZrleAnswersEveryRequestWithTheWholeScreen)
{
  ServerConfig config;
  config.image = Image::textScreen(320, 200);
  config.wholeScreenZrle = true;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);
  client.write(WireWriter().u8(2).u8(0).u16(1).s32(encoding::Raw).take());
  uint32_t sizes[2] = {};
  for (uint32_t& size : sizes) {
    client.write(WireWriter().u8(3).u8(1).u16(5).u16(5).u16(1).u16(1).take());
    EXPECT_EQ(WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(320).u16(200).s32(encoding::ZRLE).take(),
              client.read(16));
    size = client.readU32();
    client.read(size);
  }
  EXPECT_LT(sizes[0] * 9 / 10, sizes[1]);
  EXPECT_LT(1000u, sizes[1]);
}

// On its refresh clock the server answers each request on a later tick
// while the screen stays still: four answers, each asked for as soon as the
// one before came, span three periods of at least 30, 80 and 130 ms (less
// the moment the first took to be read), not three of 30.
TEST(ScriptedServer, RefreshTicksComeLaterWhileTheScreenIsStill)
{
  ServerConfig config;
  config.width = 40;
  config.height = 30;
  config.refreshTicks = true;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> answers;
  for (int i = 0; i < 4; i++) {
    client.write(WireWriter().u8(3).u8(0).u16(0).u16(0).u16(40).u16(30).take());
    EXPECT_EQ(WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(40).u16(30).s32(encoding::Raw).take(),
              client.read(16));
    client.read(40 * 30 * 4);
    answers.push_back(Clock::now());
  }
  EXPECT_LE(std::chrono::milliseconds(200), answers[3] - answers[0]);
}

// Encoding a busy picture band by band: an answer comes in bands of 64
// rows, each written a pause after the one before.
TEST(ScriptedServer, RectPauseSendsBandsAPauseApart)
{
  ServerConfig config;
  config.width = 40;
  config.height = 150;
  config.rectPauseMs = 50;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);
  using Clock = std::chrono::steady_clock;
  Clock::time_point asked = Clock::now();
  client.write(WireWriter().u8(3).u8(0).u16(0).u16(0).u16(40).u16(150).take());
  EXPECT_EQ(WireWriter().u8(0).u8(0).u16(3).take(), client.read(4));
  for (int y : {0, 64, 128}) {
    int h = std::min(64, 150 - y);
    EXPECT_EQ(WireWriter().u16(0).u16(static_cast<unsigned>(y)).u16(40).u16(static_cast<unsigned>(h)).s32(encoding::Raw).take(),
              client.read(12));
    client.read(static_cast<size_t>(40 * h * 4));
  }
  EXPECT_LE(std::chrono::milliseconds(2 * 50), Clock::now() - asked);
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

Bytes fullRequest(int w, int h)
{
  return WireWriter().u8(3).u8(0).u16(0).u16(0).u16(static_cast<unsigned>(w)).u16(static_cast<unsigned>(h)).take();
}

// How long each of these requests took to be answered, the client asking
// for the next once the answer before came; each answer a Raw rectangle
// of the whole 40x30 screen, expected in one write.
std::vector<Clock::duration> answerTimes(RawClient& client, int requests)
{
  std::vector<Clock::duration> times;
  for (int i = 0; i < requests; i++) {
    uint32_t segments = client.segmentsIn();
    Clock::time_point asked = Clock::now();
    client.write(fullRequest(40, 30));
    EXPECT_EQ(WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(40).u16(30).s32(encoding::Raw).take(),
              client.read(16));
    client.read(40 * 30 * 4);
    times.push_back(Clock::now() - asked);
    EXPECT_EQ(1u, client.segmentsIn() - segments) << "answer " << i << " came in pieces";
  }
  return times;
}

// A console's server on its own tick: the offer a moment after the
// version (past the late replies asked for), each answer in one write on
// a tick 100 ms after the request, then longer by 50 ms a tick while the
// screen stays still (the first tick finds the screen new).
TEST(ScriptedServer, OneWriteTicksAnswerWholeOnALengtheningTickAndReplyAtOnce)
{
  for (int lateRepliesMs : {0, 10}) {
    SCOPED_TRACE(lateRepliesMs);
    ServerConfig config;
    config.width = 40;
    config.height = 30;
    config.oneWriteTicks = true;
    config.lateRepliesMs = lateRepliesMs;
    ScriptedServer server(config);
    RawClient client(server.port());
    client.read(12);
    Clock::time_point versionSent = Clock::now();
    client.write("RFB 003.008\n");
    EXPECT_EQ((Bytes{1, kSecNone}), client.read(2));
    EXPECT_LE(milliseconds(lateRepliesMs) + std::chrono::microseconds(ServerConfig::kReplyLeastUs),
              Clock::now() - versionSent);
    client.write(Bytes{kSecNone});
    client.readU32();
    client.write(Bytes{1});
    client.read(24 + config.desktopName.size());

    std::vector<Clock::duration> times = answerTimes(client, 5);
    const int least[] = {100, 100, 150, 200, 250};
    for (size_t i = 0; i < times.size(); i++)
      EXPECT_LE(milliseconds(least[i]), times[i]) << "answer " << i;
  }
}

// A server that defers its answers: each in one write 20 ms or more after
// its request, and 100 ms or more after a quiet spell of half a second.
TEST(ScriptedServer, DeferredAnswersComeWholeAfterADeferAndLaterAfterANap)
{
  ServerConfig config;
  config.width = 40;
  config.height = 30;
  config.deferAnswers = true;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);
  for (Clock::duration time : answerTimes(client, 3))
    EXPECT_LE(milliseconds(ServerConfig::kDeferLeastMs), time);
  // The quiet spell the server naps after is what is tried, not a wait
  // for an event.
  std::this_thread::sleep_for(milliseconds(ServerConfig::kIdleMs + 100));
  EXPECT_LE(milliseconds(ServerConfig::kNapLeastMs), answerTimes(client, 1).at(0));
}

// A test waits until the client has taken what the server sent by what
// the server tells of its session: once it has acted on the client's bytes
// its answers are counted sent, also those it holds for its own clock.
TEST(ScriptedServer, ProgressCountsAnAnswerOnceItIsPushed)
{
  struct Mode {
    const char* name;
    bool ServerConfig::*on;
  } modes[] = {{"at once", nullptr},
               {"deferred", &ServerConfig::deferAnswers},
               {"refresh ticks", &ServerConfig::refreshTicks},
               {"one-write ticks", &ServerConfig::oneWriteTicks}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    ServerConfig config;
    config.width = 40;
    config.height = 30;
    if (mode.on)
      config.*mode.on = true;
    ScriptedServer server(config);
    EXPECT_EQ(-1, server.progress().connection);
    RawClient client(server.port());
    client.startSession(config, false);
    client.write(fullRequest(40, 30));
    // The version, the security type, ClientInit and the request; the
    // server's version, offer, result, ServerInit and answer.
    const uint64_t asked = 12 + 1 + 1 + 10;
    const uint64_t answered = 12 + 2 + 4 + 24 + config.desktopName.size() + 16 + 40 * 30 * 4;
    ScriptedServer::Progress progress;
    ASSERT_TRUE(waitUntil([&] {
      progress = server.progress();
      return progress.settled >= asked;
    }));
    EXPECT_EQ(0, progress.connection);
    EXPECT_EQ(asked, progress.settled);
    EXPECT_EQ(answered, progress.sent);
    client.read(16 + 40 * 30 * 4);
    ScriptedServer::Progress parsed;
    ASSERT_TRUE(ScriptedServer::Progress::parse(progress.line(), parsed)) << progress.line();
    EXPECT_EQ(progress.line(), parsed.line());
  }
}

// Echoing keys, a key press draws a box and answers the incremental
// request waiting with it, a release draws nothing, and keys typed with no
// request waiting go together to the next one; the record stamps each
// message as it came and notes each update once written.
TEST(ScriptedServer, EchoKeysAnswersTheWaitingRequestWithTheTypedBoxes)
{
  ServerConfig config;
  config.width = 64;
  config.height = 48;
  config.echoKeys = true;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);
  const int side = ServerConfig::kEchoSide, row = config.height - 2 * side;
  const Image before = Image::testPattern(config.width, config.height);
  auto key = [&](bool down) { client.write(WireWriter().u8(4).u8(down).u16(0).u32(0x61).take()); };
  auto incremental = [&] { client.write(WireWriter().u8(3).u8(1).u16(0).u16(0).u16(64).u16(48).take()); };
  // One update of Raw boxes at the given columns, checked against the
  // server's picture (once read: by then it holds them), which they changed.
  auto expectBoxes = [&](std::vector<int> columns) {
    Bytes got = client.read(4 + columns.size() * (12 + side * side * 4));
    Bytes expected = WireWriter().u8(0).u8(0).u16(static_cast<unsigned>(columns.size())).take();
    for (int column : columns) {
      Rect box{column * side, row, side, side};
      Bytes header = WireWriter().u16(box.x).u16(box.y).u16(side).u16(side).s32(encoding::Raw).take();
      Bytes pixels = encodeRaw(server.image(), box, WirePixelFormat::rgb888());
      EXPECT_NE(encodeRaw(before, box, WirePixelFormat::rgb888()), pixels) << "column " << column;
      expected.insert(expected.end(), header.begin(), header.end());
      expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    EXPECT_EQ(expected, got);
  };

  incremental();
  ASSERT_TRUE(server.waitFor(is(Kind::FramebufferUpdateRequest)));
  key(true);
  expectBoxes({0});
  key(false);
  key(true);
  key(false);
  key(true);
  ASSERT_EQ(3u, server.waitForCount([](const ClientMessage& m) { return m.kind == Kind::KeyEvent && m.down; },
                                    3).size());
  incremental();
  expectBoxes({1, 2});

  // A full request while Raw leads the client's list is what line probes
  // ask; its answer is noted as such.
  client.write(WireWriter().u8(2).u8(0).u16(1).s32(encoding::Raw).take());
  client.write(WireWriter().u8(3).u8(0).u16(0).u16(0).u16(64).u16(1).take());
  client.read(4 + 12 + 64 * 4);
  std::vector<ClientMessage> notes = server.waitForCount(is(Kind::UpdateSent), 3);
  ASSERT_EQ(3u, notes.size());
  const uint32_t box = 12 + side * side * 4;
  EXPECT_EQ("echo", notes[0].text);
  EXPECT_EQ(4 + box, notes[0].value);
  EXPECT_EQ("echo", notes[1].text);
  EXPECT_EQ(4 + 2 * box, notes[1].value);
  EXPECT_EQ("raw", notes[2].text);
  std::optional<ClientMessage> firstKey = server.waitFor(is(Kind::KeyEvent));
  ASSERT_TRUE(firstKey);
  EXPECT_LE(0, firstKey->atUs);
  EXPECT_LE(firstKey->atUs, notes[0].atUs);
  EXPECT_NE(std::string::npos, notes[0].toString().find("UpdateSent bytes=" + std::to_string(4 + box) + " kind=echo at="));
}

// The server's own modes of timing its answers do not combine.
TEST(ScriptedServer, AnswerTimingModesDoNotCombine)
{
  ServerConfig config;
  config.oneWriteTicks = true;
  config.deferAnswers = true;
  EXPECT_THROW(ScriptedServer{config}, std::runtime_error);
}

// Held up by the machine in the middle of a throttled answer, the server
// notes that it fell behind its line's pace, and the line goes on at its
// rate from there rather than rushing out what it owes.
TEST(ScriptedServer, NotesWhenItFallsBehindItsLinesPace)
{
  ServerConfig config;
  config.width = 40;
  config.height = 150;
  // 100 bytes a millisecond: the answer's 24016 bytes take 240 ms, in
  // pieces of 1000 bytes every 10 ms.
  config.throttleKbps = 800;
  ScriptedServer server(config);
  RawClient client(server.port());
  client.startSession(config, false);
  PaceLossWatch watch;
  Clock::time_point asked = Clock::now();
  client.write(fullRequest(40, 150));
  client.read(16);
  leaveThisProcessAside(milliseconds(60));
  client.read(40 * 150 * 4);
  // The line's time and the most of the pause past a piece's time.
  EXPECT_LE(milliseconds(240 + 40), Clock::now() - asked);
  PaceLosses lost = watch.seen();
  EXPECT_LE(1, lost.count);
  EXPECT_LE(milliseconds(30), lost.worst);
  EXPECT_EQ("ScriptedServer's line rate", lost.fixture);
}

// Held up by the machine between queueing an answer and writing it, only a
// server that keeps a pace of its own (here a latency) notes that it fell
// behind: a plain one writes as soon as it can, as a real one beside the
// test would, and a busy machine must not run a test's checks again for it.
TEST(ScriptedServer, OnlyAPacedServersWriterNotesItFellBehind)
{
  for (int latencyMs : {20, 0}) {
    ServerConfig config;
    config.width = 4;
    config.height = 4;
    config.latencyMs = latencyMs;
    ScriptedServer server(config);
    RawClient client(server.port());
    client.startSession(config, false);
    PaceLossWatch watch;
    // Requests and answers flow all along, so that pauses of the whole
    // process fall between answers queued and written.
    std::atomic<bool> stop{false};
    std::thread flow([&] {
      while (!stop) {
        client.write(fullRequest(4, 4));
        client.read(16 + 4 * 4 * 4);
      }
    });
    for (int i = 0; i < 10; i++)
      leaveThisProcessAside(milliseconds(30));
    stop = true;
    flow.join();
    if (latencyMs)
      EXPECT_LE(1, watch.seen().count);
    else
      EXPECT_EQ(0, watch.seen().count) << watch.seen().fixture;
  }
}

// What the client sees of the security stage, per announced version.
TEST(ScriptedServer, SecurityStageFollowsTheClientsVersion)
{
  Challenge challenge = ServerConfig().challenge;
  Challenge answer = zorAuthResponse(challenge, "pw");
  Bytes right(answer.begin(), answer.end());
  Bytes challengeBytes(challenge.begin(), challenge.end());
  struct Case {
    const char* name;
    std::string version;
    std::vector<uint8_t> offered;
    Bytes choice;      // what the client writes after the offer
    Bytes offer;       // what it reads first
    bool zorAuth;      // challenge and answer follow
    Bytes result;      // what it reads last (empty: nothing, then ClientInit)
    bool refused;
  };
  const Case cases[] = {
    {"3.3 None", "RFB 003.003\n", {kSecNone}, {}, WireWriter().u32(1).take(), false, {}, false},
    {"3.7 None", "RFB 003.007\n", {kSecNone}, {kSecNone}, {1, kSecNone}, false, {}, false},
    {"3.3 ZorAuth", "RFB 003.003\n", {kSecZorAuth}, {}, WireWriter().u32(2).take(), true,
     WireWriter().u32(0).take(), false},
    {"3.7 ZorAuth", "RFB 003.007\n", {kSecNone, kSecZorAuth}, {kSecZorAuth}, {2, kSecNone, kSecZorAuth},
     true, WireWriter().u32(0).take(), false},
    {"3.3 refused", "RFB 003.003\n", {}, {}, WireWriter().u32(0).string32("no").take(), false, {}, true},
    {"3.8 refused", "RFB 003.008\n", {}, {}, WireWriter().u8(0).string32("no").take(), false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerConfig config;
    config.securityTypes = c.offered;
    config.password = "pw";
    config.failureReason = "no";
    ScriptedServer server(config);
    RawClient client(server.port());
    client.read(12);
    client.write(c.version);
    EXPECT_EQ(c.offer, client.read(c.offer.size()));
    if (c.refused) {
      EXPECT_TRUE(client.closedByServer());
      continue;
    }
    if (!c.choice.empty())
      client.write(c.choice);
    if (c.zorAuth) {
      EXPECT_EQ(challengeBytes, client.read(16));
      client.write(right);
    }
    EXPECT_EQ(c.result, client.read(c.result.size()));
    client.write(Bytes{0});
    WireReader init(client.read(24));
    EXPECT_EQ(640, init.u16());
    ASSERT_TRUE(server.waitFor(is(Kind::ClientInit)));
    EXPECT_FALSE(server.messages().back().flag);
  }
}

// Pushed messages in both forms: a colour map before the first pixels in a
// colour-mapped format, pseudo-rectangles, and an update larger than the
// socket holds, pushed before the client reads anything.
TEST(ScriptedServer, PushesInPlainAndFramedForm)
{
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "framed" : "plain");
    ServerConfig config;
    config.version = framed ? "RFB 004.001\n" : "RFB 003.008\n";
    config.width = 1600;
    config.height = 1200;
    ScriptedServer server(config);
    RawClient client(server.port());
    client.startSession(config, framed);
    auto send = [&](int type, const Bytes& body) {
      if (framed) {
        client.writeFramed(type, body);
      } else {
        Bytes b{static_cast<uint8_t>(type)};
        b.insert(b.end(), body.begin(), body.end());
        client.write(b);
      }
    };
    // Read as the client would: type, then body.
    auto next = [&](size_t plainBodySize) -> std::pair<int, Bytes> {
      if (framed)
        return client.readFramed();
      int type = client.read(1)[0];
      return {type, client.read(plainBodySize)};
    };

    server.sendFullPicture(encoding::Raw); // 7.7 MB
    if (framed) {
      EXPECT_EQ(4, client.readFramed().first);
      auto [type, rect] = client.readFramed();
      EXPECT_EQ(0x8000, type);
      EXPECT_EQ(8u + 1600 * 1200 * 4, rect.size());
      EXPECT_EQ(5, client.readFramed().first);
    } else {
      EXPECT_EQ(WireWriter().u8(0).u8(0).u16(1).u16(0).u16(0).u16(1600).u16(1200).s32(0).take(),
                client.read(16));
      client.read(1600 * 1200 * 4);
    }

    WireWriter pal8;
    pal8.zeros(3);
    WirePixelFormat::pal8().write(pal8);
    send(0, pal8.take());
    ASSERT_TRUE(server.waitFor(is(Kind::SetPixelFormat)));
    server.sendUpdate({UpdateRect::picture({0, 0, 2, 1}, encoding::Raw),
                       UpdateRect::desktopSize(800, 600)});
    auto [mapType, map] = next(5 + 256 * 6);
    EXPECT_EQ(1, mapType);
    EXPECT_EQ(WireWriter().u8(0).u16(0).u16(256).take(), Bytes(map.begin(), map.begin() + 5));
    Image picture = Image::testPattern(1600, 1200);
    Bytes pixels = {static_cast<uint8_t>(WirePixelFormat::pal8().pack(picture.at(0, 0).r, picture.at(0, 0).g, picture.at(0, 0).b)),
                    static_cast<uint8_t>(WirePixelFormat::pal8().pack(picture.at(1, 0).r, picture.at(1, 0).g, picture.at(1, 0).b))};
    if (framed) {
      EXPECT_EQ(4, client.readFramed().first);
      EXPECT_EQ(std::make_pair(0x8000, WireWriter().u16(0).u16(0).u16(2).u16(1).bytes(pixels).take()),
                client.readFramed());
      EXPECT_EQ(std::make_pair(0xff21, WireWriter().u16(0).u16(0).u16(800).u16(600).take()),
                client.readFramed());
      EXPECT_EQ(5, client.readFramed().first);
    } else {
      Bytes expected = WireWriter().u8(0).u8(0).u16(2).u16(0).u16(0).u16(2).u16(1).s32(0)
                         .bytes(pixels).u16(0).u16(0).u16(800).u16(600).s32(encoding::DesktopSize).take();
      EXPECT_EQ(expected, client.read(expected.size()));
    }
    EXPECT_EQ(800, server.image().width());

    server.sendCutText("clip");
    EXPECT_EQ(std::make_pair(3, WireWriter().zeros(3).string32("clip").take()), next(11));
    server.closeConnection();
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(server.waitFor(is(Kind::Disconnected)));
  }
}

TEST(ZorAuth, MirrorsKeyBitsBeforeDes)
{
  // The FIPS 46 example key 133457799bbcdff1 with each byte's bits reversed.
  std::string password = "\xc8\x2c\xea\x9e\xd9\x3d\xfb\x8f";
  Challenge challenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                         0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  Challenge response = zorAuthResponse(challenge, password + "ignored");
  Bytes expected = {0x85, 0xe8, 0x13, 0x54, 0x0f, 0x0a, 0xb4, 0x05};
  EXPECT_EQ(expected, Bytes(response.begin(), response.begin() + 8));
  EXPECT_EQ(expected, Bytes(response.begin() + 8, response.end()));
}

} // namespace
} // namespace zortest
