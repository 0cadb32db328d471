/*
 * Drives a client connection with hand-built server bytes and checks what it writes back, which
 * timers run, its state and the calls its extensions receive. The helpers build both the messages
 * fed in and the ones expected out. Most tests bring the client to a chosen phase and empty its
 * output, so that the next comparison sees only the step under test. Timer expiry is simulated by
 * calling timerExpired directly, so no test waits for real time.
 */
#include "tests/libs/rfb/TestClient.h"

#include "libs/rfb/Extension.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

using namespace rfbtest;
using rfb::CConnection;

namespace {

  Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

  // The type takes two bytes ahead of the body, and frame wraps both as one message. Version lines
  // are fed through bytes instead, because they are not framed.
  Bytes message(int type, const Bytes& body) {
    return frame(WireWriter().u16(static_cast<unsigned>(type)).bytes(body).take());
  }

  // A request and its reply differ only in the last byte, 0 or 1, so the same helper serves for
  // input and expected output.
  Bytes syncMsg(uint32_t id, bool reply) { return message(20, WireWriter().u32(id).u8(reply).take()); }

  Bytes enableMsg(const std::string& name, bool on) {
    return message(17, WireWriter().string8(name).u8(on).take());
  }

  // The body carries no length of its own; only the end of the frame tells a reader that doesn't
  // know the name how much to skip.
  Bytes extMsg(const std::string& name, const Bytes& body) {
    return message(18, WireWriter().string8(name).bytes(body).take());
  }

  Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  const uint32_t keepAliveId = 0xceeba117;

  // Records what the connection tells it; reports ready during the
  // initialisation phase only when asked to.
  class RecordingExt : public rfb::CExtension {
  public:
    explicit RecordingExt(const char* name, bool readyAtOnce = true)
      : extName(name), readyAtOnce(readyAtOnce) {}
    const char* name() override { return extName; }
    // Takes exactly one byte, so messages for this extension need a one-byte body. Reading comes
    // before recording: a read that throws for want of input leaves no event behind.
    bool readMsg(rdr::InStream* is, rfb::Connection*) override {
      is->readU8();
      add("msg");
      return true;
    }
    void sync(rfb::Connection*, unsigned int id) override { add("sync " + std::to_string(id)); }
    void enabled(rfb::Connection*, bool on) override { add(on ? "enabled" : "disabled"); }
    void peerExtension(rfb::Connection*, const char* name, bool on) override {
      add(std::string("peer ") + name + (on ? " on" : " off"));
    }
    // With readyAtOnce false the test must call extensionReady itself, which lets it hold the
    // connection in the initialisation phase.
    void enabledDuringInit(rfb::Connection* conn, bool on) override {
      add(on ? "init on" : "init off");
      if (on && readyAtOnce) conn->extensionReady(this);
    }
    void initDone(rfb::Connection*) override { add("initDone"); }
    void add(const std::string& e) { events.push_back(e); }

    // Only the pointer is kept, so the name must outlive the extension; the tests pass literals.
    const char* extName;
    bool readyAtOnce;
    std::vector<std::string> events;
  };

  // The interval is given in seconds and the expected timer value in milliseconds.
  struct KeepAliveCase {
    const char* version;
    int interval;
    bool requires;
    int ms;  // -1: not running
  };

  TEST(ConnectionKeepAlive, IntervalFromSettingFlagAndVersion) {
    // The flag imposes an upper limit of 60 seconds: 0 and 300 both become 60000 ms, while 30
    // stays 30000. Without the flag 0 turns the timer off. 3000000 seconds would be 3000000000 ms,
    // more than an int holds, so INT_MAX is expected.
    const KeepAliveCase cases[] = {
      {"RFB 004.001\n", 60, false, 60000},
      {"RFB 004.001\n", 0, false, -1},
      {"RFB 004.001\n", 0, true, 60000},
      {"RFB 004.001\n", 300, true, 60000},
      {"RFB 004.000\n", 30, true, 30000},
      {"RFB 004.001\n", 3000000, false, INT_MAX},
      {"RFB 003.008\n", 30, true, -1},
    };
    for (const KeepAliveCase& c : cases) {
      SCOPED_TRACE(std::string(c.version) + std::to_string(c.interval));
      zortest::LogCapture log("RfbConnection");
      TestClient client;
      if (c.requires) client.io.flags.insert("requiresKeepAlive");
      // Set before the version line is fed, since the timer is checked right after that line
      // arrives.
      client.conn.setKeepAliveInterval(c.interval);
      client.feed(bytes(c.version));
      EXPECT_EQ(c.ms >= 0, client.conn.keepAliveTimer()->isRunning());
      if (c.ms >= 0) {
        EXPECT_EQ(c.ms, client.conn.keepAliveTimer()->getInterval());
      }
      // Index 6 is the last digit of the major version, '4' in "RFB 004.001". An interval of 0 on
      // version 4 disables the timer without this log line.
      EXPECT_EQ(c.version[6] == '3' ? 1 : 0, log.count("Peer does not support sync, KeepAlive disabled"));
    }
  }

  TEST(ConnectionKeepAlive, SyncOnlyInTheNormalStateAndReplyTimeout) {
    TestClient client;
    client.feed(bytes("RFB 004.001\n"));
    client.conn.setKeepAliveResponseTimeout(10);
    client.conn.authSuccess();
    client.io.takeOutput();
    // Before ServerInit the timer runs again without sending.
    EXPECT_TRUE(client.conn.timerExpired(client.conn.keepAliveTimer()));
    EXPECT_TRUE(client.io.takeOutput().empty());
    EXPECT_FALSE(client.conn.replyTimer()->isRunning());

    client.feed(message(16, serverInit(64, 48, WirePixelFormat::rgb888(), "d", false)));
    client.io.takeOutput();
    EXPECT_TRUE(client.conn.timerExpired(client.conn.keepAliveTimer()));
    EXPECT_EQ(syncMsg(keepAliveId, false), client.io.takeOutput());
    ASSERT_TRUE(client.conn.replyTimer()->isRunning());
    EXPECT_EQ(10000, client.conn.replyTimer()->getInterval());

    // The reply stops the reply timer; a reply with another id does not.
    client.feed(syncMsg(7, true));
    EXPECT_TRUE(client.conn.replyTimer()->isRunning());
    client.feed(syncMsg(keepAliveId, true));
    EXPECT_FALSE(client.conn.replyTimer()->isRunning());

    // Sends a second keep-alive so that the reply timer is running again. Its expiry then answers
    // false, unlike the keep-alive timer's, and closes the connection.
    client.conn.timerExpired(client.conn.keepAliveTimer());
    EXPECT_FALSE(client.conn.timerExpired(client.conn.replyTimer()));
    EXPECT_EQ(CConnection::stateClosed, client.conn.state());
    EXPECT_STREQ("Timed out waiting for response to \"keep alive\" message",
                 client.conn.closeReason().message);
    EXPECT_STREQ("NoKeepAliveResponse", client.conn.closeReason().typeName());
    EXPECT_EQ(3, client.conn.closeReason().reason);
  }

  TEST(ConnectionSync, RequestsAreEchoedAndRepliesReachExtensions) {
    TestClient client;
    RecordingExt ext("Rec");
    client.conn.enableExtension(&ext, true);
    client.toNormal("RFB 004.001\n");
    // Drops the events from the initialisation phase, so the checks below see only what the sync
    // messages cause.
    ext.events.clear();
    client.feed(syncMsg(7, false));
    EXPECT_EQ(syncMsg(7, true), client.io.takeOutput());
    EXPECT_TRUE(ext.events.empty());
    client.feed(syncMsg(7, true));
    EXPECT_TRUE(client.io.takeOutput().empty());
    EXPECT_EQ(std::vector<std::string>{"sync 7"}, ext.events);
    // The connection holds a pointer to ext, and ext, declared after client, is destroyed first;
    // it has to be detached while it still exists.
    client.conn.enableExtension(&ext, false);
  }

  TEST(ConnectionExtensions, ClientInitWaitsForEveryExtension) {
    TestClient client;
    RecordingExt late("Late", false);
    client.conn.enableExtension(&late, true);
    client.feed(bytes("RFB 004.001\n"));
    client.io.takeOutput();
    client.conn.authSuccess();
    EXPECT_EQ(CConnection::stateInitExts, client.conn.state());
    EXPECT_TRUE(client.io.takeOutput().empty());
    // One attached during the phase is waited for as well.
    RecordingExt later("Later", false);
    client.conn.enableExtension(&later, true);
    // One of the two is still outstanding, so nothing may be sent yet.
    client.conn.extensionReady(&late);
    EXPECT_TRUE(client.io.takeOutput().empty());
    client.conn.extensionReady(&later);
    // The last ready call releases everything at once: the enable messages, the two built-in
    // extensions' included, and after them ClientInit as message 16.
    EXPECT_EQ(join({enableMsg("DesktopName", true), enableMsg("EncodingList", true),
                    enableMsg("Late", true), enableMsg("Later", true), message(16, {1})}),
              client.io.takeOutput());
    EXPECT_EQ(CConnection::stateServerInit, client.conn.state());
    EXPECT_EQ((std::vector<std::string>{"init on", "enabled"}), late.events);

    client.feed(message(16, serverInit(64, 48, WirePixelFormat::rgb888(), "d", false)));
    EXPECT_EQ("initDone", late.events.back());
    client.conn.enableExtension(&later, false);
    client.conn.enableExtension(&late, false);
  }

  TEST(ConnectionExtensions, EnablingInTheNormalPhase) {
    TestClient client;
    client.toNormal("RFB 004.001\n");
    // The peer's announcements arrive before ext is attached and must be remembered for it. "Gone"
    // is switched on and off again, so it isn't reported.
    client.feed(join({enableMsg("FileTransfer", true), enableMsg("Chat", true),
                      enableMsg("Gone", true), enableMsg("Gone", false)}));
    RecordingExt ext("Rec");
    client.conn.enableExtension(&ext, true);
    // Enabling twice must neither send a second message nor call enabled again.
    client.conn.enableExtension(&ext, true);
    EXPECT_EQ(enableMsg("Rec", true), client.io.takeOutput());
    // The peer's extensions are told in name order, Chat before FileTransfer, although they
    // arrived the other way round.
    EXPECT_EQ((std::vector<std::string>{"enabled", "peer Chat on", "peer FileTransfer on"}),
              ext.events);
    EXPECT_EQ(&ext, client.conn.findExtension("Rec"));

    RecordingExt other("Other");
    // Disabling an extension that was never attached sends nothing to the peer.
    client.conn.enableExtension(&other, false);
    EXPECT_TRUE(client.io.takeOutput().empty());
    client.conn.enableExtension(&ext, false);
    EXPECT_EQ(enableMsg("Rec", false), client.io.takeOutput());
    EXPECT_EQ("disabled", ext.events.back());
    EXPECT_EQ(nullptr, client.conn.findExtension("Rec"));
  }

  TEST(ConnectionExtensions, MessagesByNameSplitOrUnknown) {
    zortest::LogCapture log("RfbConnection");
    TestClient client;
    RecordingExt ext("Rec");
    client.conn.enableExtension(&ext, true);
    client.toNormal("RFB 004.001\n");
    ext.events.clear();
    // Feeding single bytes splits each message at every possible place. The three bytes for
    // "Nobody" must be skipped whole, or the messages after it would be misread.
    client.feedBytewise(join({extMsg("Nobody", {1, 2, 3}), extMsg("Rec", {9}),
                              extMsg("DesktopName", WireWriter().string8("renamed").take())}));
    EXPECT_EQ(std::vector<std::string>{"msg"}, ext.events);
    // Logged once, even though the message took many feeds to arrive.
    EXPECT_EQ(1, log.count("Ignoring extension message 'Nobody'"));
    EXPECT_STREQ("renamed", client.conn.desktopName());
    client.conn.enableExtension(&ext, false);
  }

  TEST(ConnectionExtensions, EncodingListCount) {
    // 255 is the largest count accepted and 256 the first refused. 0x80000000 is negative as a
    // signed 32-bit number, so a signed comparison with the limit would let it through.
    for (uint32_t count : {0u, 3u, 255u, 256u, 0x80000000u}) {
      SCOPED_TRACE(count);
      TestClient client;
      client.toNormal("RFB 004.001\n");
      // A leftover entry shows that a new list replaces the old one: a count of 0 must leave it
      // empty.
      client.conn.peerEncodings = {99};
      WireWriter body;
      body.u32(count);
      // Stops at 300 values so that the huge count doesn't build a huge body. For a count of 3 the
      // values are 0, -1 and -2, hence the expected last entry of -2.
      for (uint32_t i = 0; i < count && i < 300; i++) body.s32(-static_cast<int32_t>(i));
      if (count <= 255) {
        client.feed(extMsg("EncodingList", body.take()));
        ASSERT_EQ(count, client.conn.peerEncodings.size());
        if (count) {
          EXPECT_EQ(-static_cast<int>(count - 1), client.conn.peerEncodings.back());
        }
      } else {
        try {
          client.feed(extMsg("EncodingList", body.take()));
          ADD_FAILURE() << "accepted";
        } catch (const plat::Exception& e) {
          EXPECT_STREQ("RFB protocol error: Too many encodings in EncodingList", e.message);
        }
      }
    }
  }

  TEST(ConnectionExtensions, NoExtensionMessagesBeforeServerInitOnVersion3) {
    TestClient client;
    client.feed(bytes("RFB 003.008\n"));
    client.io.takeOutput();
    client.conn.authSuccess();
    // On version 3 ClientInit is the bare byte 1, with no type, frame or enable messages around
    // it.
    EXPECT_EQ(Bytes{1}, client.io.takeOutput());
  }

}
