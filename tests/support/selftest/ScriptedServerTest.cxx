// The fixtures checked against a client written out byte by byte here.

#include "tests/support/Encodings.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WireReader.h"
#include "tests/support/ZorAuth.h"
#include "tests/support/ZrleEncoder.h"

#include <gtest/gtest.h>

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

TEST(ScriptedServer, WrongZorAuthAnswerIsRefusedWithReason)
{
  ServerConfig config;
  config.securityTypes = {kSecZorAuth};
  config.password = "secret";
  config.failureReason = "wrong password";
  ScriptedServer server(config);
  RawClient client(server.port());

  client.read(12);
  client.write("RFB 003.008\n");
  client.read(2);
  client.write(Bytes{kSecZorAuth});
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
