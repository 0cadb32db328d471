/*
 * Runs a client CipherCore against a scripted server end that is given the same randoms,
 * transcript and secrets, and compares digests, session ids and keying material. Building a
 * Handshake performs the client's half, leaving its two messages in sent; serverSwitches performs
 * the server's half. Tests that need an established connection first verify the client's digest,
 * then take the server's snapshot, then let the server switch. Owner receives what the core writes
 * and keeps it in memory, where takeMessages splits it up again.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/rfb/CipherCore.h"
#include "libs/rfb/CipherCoreCallback.h"
#include "libs/rfb/MsgWriter.h"
#include "libs/rfb/ProtocolError.h"
#include "tests/support/CipherCoreServer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using zortest::Bytes;
using zortest::CipherCoreServer;

namespace {

// Messages go to memory as a 16-bit type and the body.
class MemMsgWriter : public rfb::MsgWriter {
public:
  explicit MemMsgWriter(rdr::OutStream* os) : MsgWriter(nullptr, os) {}
  void startMsg(int type) override { os->writeU16(static_cast<uint16_t>(type)); }
  void endMsg(bool flush) override { flushes += flush; }
  int flushes = 0;
};

class Owner : public rfb::CipherCoreCallback {
public:
  Owner() : writer(&out) {}
  void newKeys() override { newKeysAt.push_back(static_cast<size_t>(out.length())); }
  // Behaves like a cipher with a single level, so a change to level 1 is a plain key refresh and
  // other numbers end in a protocol error.
  void setLevel(int level) override {
    if (level != 1) throw rfb::ProtocolError("level not defined");
  }
  rfb::MsgWriter* msgWriter() override { return &writer; }

  // The messages written since the last call, without their type.
  std::vector<Bytes> takeMessages() {
    std::vector<Bytes> messages;
    rdr::MemInStream in(out.data(), static_cast<size_t>(out.length()));
    while (!in.atEnd()) {
      EXPECT_EQ(22, in.readU16());
      int subtype = in.readU8();
      // The length depends on the subtype. Subtype 0 has two flag bytes and, if the first is set,
      // a 32-byte cookie; getPtr peeks at that flag without consuming it. So {0, 0, 1} has 2 bytes
      // after the subtype, and an announcement with a cookie has 34. Subtype 1 has one byte, and a
      // digest has 32.
      size_t length = subtype == 0 ? 2 + (in.getPtr()[0] ? 32 : 0) : subtype == 1 ? 1 : 32;
      Bytes m = {static_cast<uint8_t>(subtype)};
      for (size_t i = 0; i < length; i++) m.push_back(in.readU8());
      messages.push_back(m);
    }
    out.clear();
    newKeysAt.clear();
    return messages;
  }

  // Must stay declared before writer, which is given its address on construction and must not
  // outlive it.
  rdr::MemOutStream out;
  MemMsgWriter writer;
  std::vector<size_t> newKeysAt;
};

// A fixed pattern modulo 256: filled(32, 1) is 1, 4, 7 and so on up to 94. Different seeds keep
// the randoms and secrets apart, while repeated runs give identical handshakes.
Bytes filled(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 3 + seed);
  return b;
}

Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Returns what the core reports: true for a level change, false for a cookie or key switch. The
// message must be consumed to its last byte.
bool readNegotiate(rfb::CipherCore& core, const Bytes& message) {
  rdr::MemInStream in(message.data(), message.size());
  bool levelChange = core.readSetKeysNegotiate(in);
  EXPECT_TRUE(in.atEnd());
  return levelChange;
}

// The identity is what the peer id is computed from. Digests after a renegotiation or refresh are
// read without one.
void readDigest(rfb::CipherCore& core, const Bytes& message, const Bytes& identity = {}) {
  rdr::MemInStream in(message.data(), message.size());
  core.readSecDigest(in, identity.size(), identity.data());
}

Bytes material(rfb::CipherCore& core, rfb::CipherCore::Direction direction, size_t length) {
  plat::MBuf<unsigned char> out;
  core.keyingMaterial(out, length, direction);
  // The bytes are copied out after this call and compared with the server's, so wipe must leave
  // them in place here; it is expected to be true because the buffer holds key material.
  EXPECT_TRUE(out.wipe());
  return Bytes(out.data(), out.data() + out.length());
}

// Catches only plat::Exception; other exceptions pass through and fail the test. The fixed text
// for a normal return makes a missing error show up in the comparison.
std::string errorFrom(const std::function<void()>& call) {
  try {
    call();
  } catch (plat::Exception& e) {
    return e.str();
  }
  return "no exception";
}

// A client core and the scripted server's end, both keyed from one secret;
// the client has sent its announcement and digest.
struct Handshake {
  explicit Handshake(int suite)
    : clientRandom(filled(32, 1)), serverRandom(filled(32, 2)), transcript(filled(40, 3)),
      core(suite, false, &owner), server(suite, clientRandom, serverRandom, transcript) {
    // The randoms and transcript go in before the secret, and sendNewKeys comes last, because the
    // digest it sends is made from all of them.
    core.setHandshake(32, clientRandom.data(), 32, serverRandom.data(), transcript.size(),
                      transcript.data());
    Bytes secret = filled(32, 4), extra = filled(66, 5);
    core.establishSharedSecret(secret.size(), secret.data(), extra.size(), extra.data());
    server.establish(secret, extra);
    core.sendNewKeys(nullptr);
    sent = owner.takeMessages();
  }

  // The server switches its keys too and proves them.
  void serverSwitches() {
    EXPECT_FALSE(readNegotiate(core, server.keyNegotiate(false, true)));
    // True only between the server's announcement and its digest; reading the digest clears it.
    EXPECT_TRUE(core.peerSwitched());
    readDigest(core, server.digestMessage(), Bytes{'a', 'b', 'c'});
  }

  // Declaration order matters: core and server are constructed from the members above them.
  Bytes clientRandom, serverRandom, transcript;
  Owner owner;
  rfb::CipherCore core;
  CipherCoreServer server;
  std::vector<Bytes> sent;
};

}

TEST(CipherCore, EstablishesBothDirectionsWithTheServer) {
  for (int suite : {0x0202, 0x0303, 0x0204}) {
    zortest::LogCapture log("CipherCore");
    Handshake h(suite);
    ASSERT_EQ(2u, h.sent.size());
    // Subtype 0, no cookie, keys switched. The first exchange sends no cookie, since the two
    // randoms are already known.
    EXPECT_EQ((Bytes{0, 0, 1}), h.sent[0]);
    EXPECT_TRUE(h.server.verifyDigest(h.sent[1])) << std::hex << suite;
    h.server.snapshot();
    EXPECT_EQ(0, memcmp(h.server.sessionId.data(), h.core.sessionId(), 32));

    h.serverSwitches();
    EXPECT_TRUE(h.core.established());
    EXPECT_FALSE(h.core.peerSwitched());
    // The server's flag names the direction as seen from the server: false is what it receives, so
    // it matches the client's out, and true matches in.
    EXPECT_EQ(h.server.keyingMaterial(false, 44), material(h.core, rfb::CipherCore::out, 44));
    EXPECT_EQ(h.server.keyingMaterial(true, 80), material(h.core, rfb::CipherCore::in, 80));

    EXPECT_EQ(1, log.count("Established unauthenticated shared secret, session id = "));
    // The peer id is the start of the SHA-1 hash of the identity "abc", which begins a9 99 3e 36.
    EXPECT_TRUE(
      log.has("Established authentication for shared secret, peer id = a9-99-3e-36-47-06-81-6a", 30));
  }
}

TEST(CipherCore, AnswersAServerRenegotiationWithNewCookiesAndKeys) {
  Handshake h(0x0202);
  h.server.verifyDigest(h.sent[1]);
  h.server.snapshot();
  h.serverSwitches();

  h.server.setOwnCookie(filled(32, 9));
  // The server sends a new cookie but does not switch yet. Reading it is enough to make the client
  // answer with its own cookie, its key switch and a digest.
  EXPECT_FALSE(readNegotiate(h.core, h.server.keyNegotiate(true, false)));
  std::vector<Bytes> answer = h.owner.takeMessages();
  ASSERT_EQ(2u, answer.size());
  // One subtype byte, two flags and 32 cookie bytes.
  ASSERT_EQ(35u, answer[0].size());
  EXPECT_EQ((Bytes{0, 1, 1}), Bytes(answer[0].begin(), answer[0].begin() + 3));
  Bytes newCookie(answer[0].begin() + 3, answer[0].end());
  EXPECT_NE(h.clientRandom, newCookie);

  // The server takes the answer: both its masters are refreshed, and the
  // client's digest covers the cookies alone.
  h.server.setPeerCookie(newCookie);
  h.server.snapshot();
  h.server.refreshOutgoing();
  h.server.refreshIncoming();
  EXPECT_TRUE(h.server.verifyDigest(answer[1]));
  // The client's outgoing keys are already new at this point, though the server has not switched.
  // The incoming keys are compared after its switch and digest below.
  EXPECT_EQ(h.server.keyingMaterial(false, 28), material(h.core, rfb::CipherCore::out, 28));

  EXPECT_FALSE(readNegotiate(h.core, h.server.keyNegotiate(false, true)));
  readDigest(h.core, h.server.digestMessage());
  EXPECT_EQ(h.server.keyingMaterial(true, 28), material(h.core, rfb::CipherCore::in, 28));
  EXPECT_FALSE(h.core.inKeyNegotiation());
}

TEST(CipherCore, AKeyRefreshCountsTheIncomingKeys) {
  Handshake h(0x0303);
  h.server.verifyDigest(h.sent[1]);
  h.server.snapshot();
  h.serverSwitches();

  EXPECT_TRUE(readNegotiate(h.core, h.server.levelChange(1)));
  EXPECT_TRUE(h.core.peerSwitched());
  EXPECT_EQ(1u, h.core.incomingCounter());
  // The server must count its side as well, or the two ends would derive different keys from the
  // same master.
  h.server.countOutgoing();
  EXPECT_EQ(h.server.keyingMaterial(true, 44), material(h.core, rfb::CipherCore::in, 44));
  // A refresh is also closed by a digest, just like a full key switch.
  readDigest(h.core, h.server.digestMessage());
}

TEST(CipherCore, ScriptedMessagesThatEndTheConnection) {
  // Returned by pointer because the core inside holds the address of its owner, so a Handshake
  // must not be moved.
  auto established = [] {
    auto h = std::make_unique<Handshake>(0x0202);
    h->server.verifyDigest(h->sent[1]);
    h->server.snapshot();
    h->serverSwitches();
    return h;
  };
  auto withIncomingCounter = [](Handshake& h, uint32_t counter) {
    rdr::MemOutStream state;
    h.core.saveState(state);
    Bytes bytes(state.data(), state.data() + state.length());
    // Cookies, two flags, two masters, two levels, then the incoming counter.
    size_t at = 3 * 32 + 2 + 2 * 48 + 2;
    // Overwrites the counter in the saved state, high byte first. The offset is 96 + 2 + 96 + 2 =
    // 196, so bytes 196 to 199 change. A new field in front of the counter would shift this.
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(counter >> (24 - 8 * i));
    rdr::MemInStream in(bytes.data(), bytes.size());
    h.core.restoreState(in);
  };
  Bytes badDigest;
  {
    Handshake h(0x0202);
    badDigest = h.server.digestMessage();
    // Byte 0 is the subtype, so byte 20 lies inside the digest. The digest comes from another
    // Handshake, but the inputs are fixed, so this one flipped bit is the only difference.
    badDigest[20] ^= 0x01;
  }
  Bytes cookie(32, 7);
  // The body {0, 0, 0} appears twice on purpose: before establishment it is a bad first message,
  // afterwards it is a bad sequence.
  const struct {
    const char* name;
    bool afterEstablishment;
    std::function<void(Handshake&)> script;
    const char* error;
  } cases[] = {
    {"cookie first", false, [&](Handshake& h) { readNegotiate(h.core, join({0, 1, 1}, cookie)); },
     "bad initial SetKeysNegotiate"},
    {"request first", false, [](Handshake& h) { readNegotiate(h.core, {0, 0, 0}); },
     "bad initial SetKeysNegotiate"},
    {"level before digest", false, [](Handshake& h) { readNegotiate(h.core, {1, 1}); },
     "cipher not established"},
    {"not a digest", false, [](Handshake& h) { readDigest(h.core, join({1}, Bytes(32, 0))); },
     "digest message required"},
    {"changed digest", false, [&](Handshake& h) { readDigest(h.core, badDigest); },
     "security failure (digest mismatch)"},
    {"subtype 3", true, [](Handshake& h) { readNegotiate(h.core, {3}); }, "invalid subtype"},
    {"request once established", true, [](Handshake& h) { readNegotiate(h.core, {0, 0, 0}); },
     "bad key exchange sequence"},
    {"counter exhausted", true,
     [&](Handshake& h) {
       // At 0xffffffff one more refresh would wrap the counter to 0 and repeat earlier keys, so
       // the core must refuse it and demand a re-key.
       withIncomingCounter(h, 0xffffffff);
       readNegotiate(h.core, {1, 1});
     },
     "re-key needed"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Handshake> h = c.afterEstablishment ? established() : std::make_unique<Handshake>(0x0202);
    EXPECT_EQ(std::string("RFB protocol error: ") + c.error, errorFrom([&] { c.script(*h); }))
      << c.name;
  }
}
