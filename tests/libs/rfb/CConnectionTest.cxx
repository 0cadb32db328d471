/*
 * Drives a client connection by feeding it server bytes, mostly from memory, and checks the bytes
 * it writes back, the callback events it raises and the state it ends in. The usual path is
 * version line, authSuccess, ServerInit and then the normal state, with close as the way out.
 * Version 3 connections exchange bare bytes while version 4 ones wrap messages in frames, so some
 * tests run both. The last test repeats the version exchange over a loopback socket.
 */
#include "tests/libs/rfb/TestClient.h"

#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"
#include "libs/rfb/MsgWriter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rfbtest;
using rfb::CConnection;

namespace {

  std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }
  Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

  // Exactly one of reply and error is set in a row, and reply selects which branch of the loop
  // runs. A null maxVersion leaves the connection's default in force.
  struct VersionCase {
    const char* line;
    const char* maxVersion;
    bool offerSuites;
    const char* reply;  // null: refused with error
    const char* error;
  };

  TEST(CConnectionVersion, AnswersWithTheLowerVersionOrRefuses) {
    // The answer is the lower of the two sides' versions, moved to one the client speaks: 3.5
    // falls to 3.3, and 3.889 is answered with 3.8. The malformed lines are all 12 bytes long like
    // a good one, so they fail on content, not length. A space may stand in for the final newline,
    // as in the 3.3 row, but a digit there is refused.
    const VersionCase cases[] = {
      {"RFB 003.008\n", nullptr, false, "RFB 003.008\n", nullptr},
      {"RFB 005.000\n", "3.8", true, "RFB 003.008\n", nullptr},
      {"RFB 003.889\n", nullptr, false, "RFB 003.008\n", nullptr},
      {"RFB 003.888\n", nullptr, false, "RFB 003.008\n", nullptr},
      {"RFB 003.003 ", nullptr, false, "RFB 003.003\n", nullptr},
      {"RFB 003.007\n", nullptr, false, "RFB 003.007\n", nullptr},
      {"RFB 003.005\n", nullptr, false, "RFB 003.003\n", nullptr},
      {"RFB 004.000\n", nullptr, false, "RFB 004.000\n", nullptr},
      {"RFB 004.002\n", nullptr, false, "RFB 004.001\n", nullptr},
      // Without cipher suites the highest version is 4.1 whatever was set.
      {"RFB 005.000\n", "3.3", false, "RFB 004.001\n", nullptr},
      {"RFB 003.002\n", nullptr, false, nullptr,
       "RFB protocol error: Server gave unsupported RFB protocol version 3.2"},
      {"RFB 0003.08\n", nullptr, false, nullptr,
       "RFB protocol error: reading version failed: not an RFB server?"},
      {"XFB 003.008\n", nullptr, false, nullptr,
       "RFB protocol error: reading version failed: not an RFB server?"},
      {"RFB 003.0089", nullptr, false, nullptr,
       "RFB protocol error: reading version failed: not an RFB server?"},
    };
    for (const VersionCase& c : cases) {
      SCOPED_TRACE(c.line);
      TestClient client;
      if (c.offerSuites) client.cb.suites = {0x0202};
      if (c.maxVersion) client.conn.setMaxProtocolVersion(c.maxVersion);
      client.conn.start();
      if (c.reply) {
        client.feed(bytes(c.line));
        EXPECT_EQ(c.reply, text(client.io.takeOutput()));
        EXPECT_EQ(CConnection::stateSecurity, client.conn.state());
        EXPECT_EQ(std::vector<std::string>{"versionChosen"}, client.cb.events);
      } else {
        try {
          client.feed(bytes(c.line));
          // ADD_FAILURE records the failure without leaving the function, so the remaining rows
          // still run.
          ADD_FAILURE() << "accepted";
        } catch (const plat::Exception& e) {
          EXPECT_STREQ(c.error, e.message);
        }
        // A refused line must throw before any reply is written.
        EXPECT_TRUE(client.io.takeOutput().empty());
      }
    }
  }

  TEST(CConnectionVersion, AppleServerIsSpokenToAs38WithItsFlags) {
    zortest::LogCapture log("CConnection", true);
    TestClient client;
    client.feed(bytes("RFB 003.889\n"));
    EXPECT_EQ(1, log.count("30 Server is ARD - disabling Low Colour & text clipboard"));
    EXPECT_EQ(1, log.count("30 Using RFB protocol version 3.8"));
    EXPECT_TRUE(client.conn.ard);
    EXPECT_TRUE(client.conn.noClientCutText);
    // The server's own numbers are kept apart from the version spoken, so 889 survives although
    // 3.8 is in use.
    EXPECT_EQ(3, client.conn.serverMajorVersion());
    EXPECT_EQ(889, client.conn.serverMinorVersion());
  }

  TEST(CConnectionVersion, UnusualVersionsAreMarkedNonStandard) {
    TestClient odd, plain;
    odd.cb.suites = {0x0202};
    // Together with the suites this puts the limit above 4.2; in the table above, the same line
    // met a limit of 4.1.
    odd.conn.setMaxProtocolVersion("5.0");
    odd.conn.start();
    odd.feed(bytes("RFB 004.002\n"));
    plain.feed(bytes("RFB 004.000\n"));
    EXPECT_TRUE(odd.conn.nonStandard);
    EXPECT_FALSE(plain.conn.nonStandard);
  }

  TEST(CConnectionVersion, LineArrivingBytewiseIsParsedOnce) {
    TestClient client;
    Bytes line = bytes("RFB 003.008\n");
    // Stops one short of the end: each of the first 11 bytes leaves processMsg with nothing
    // complete to handle, and it returns false without losing them. The twelfth completes the
    // line, and the call after that finds no input.
    for (size_t i = 0; i + 1 < line.size(); i++) {
      client.io.in.write(&line[i], 1);
      EXPECT_FALSE(client.conn.processMsg());
    }
    EXPECT_EQ(CConnection::stateVersion, client.conn.state());
    client.io.in.write(&line.back(), 1);
    EXPECT_TRUE(client.conn.processMsg());
    EXPECT_FALSE(client.conn.processMsg());
    EXPECT_EQ("RFB 003.008\n", text(client.io.takeOutput()));
    EXPECT_EQ(std::vector<std::string>{"versionChosen"}, client.cb.events);
  }

  TEST(CConnectionVersion, HighestVersionSetting) {
    RecordingCallback cb;
    CConnection conn(&cb);
    conn.setMaxProtocolVersion(nullptr);
    EXPECT_EQ(5, conn.majorVersion());
    conn.setMaxProtocolVersion("3.7");
    conn.setMaxProtocolVersion("");
    EXPECT_EQ(5, conn.majorVersion());
    EXPECT_EQ(0, conn.minorVersion());
    // Each half is read with its C prefix and trailing text is ignored: 0x4 is hexadecimal 4, and
    // 010 is octal, giving 8.
    conn.setMaxProtocolVersion("0x4.010xyz");
    EXPECT_EQ(4, conn.majorVersion());
    EXPECT_EQ(8, conn.minorVersion());
    // Both halves need a number: the first string has no minor part, the second no digits before
    // the dot, the third none after it.
    EXPECT_THROW(conn.setMaxProtocolVersion("5"), plat::BadInt);
    EXPECT_THROW(conn.setMaxProtocolVersion("x.1"), plat::BadInt);
    EXPECT_THROW(conn.setMaxProtocolVersion("4."), plat::BadInt);
    // No protocol object speaks these; the setting is refused and the old
    // one stays.
    for (const char* refused : {"2.0", "6.0", "-3.8"}) {
      SCOPED_TRACE(refused);
      EXPECT_THROW(conn.setMaxProtocolVersion(refused), plat::Exception);
      EXPECT_EQ(4, conn.majorVersion());
    }
  }

  TEST(CConnection, StreamTimeoutAndStatesBeforeStart) {
    RecordingCallback cb;
    MemIo io;
    CConnection conn(&cb);
    conn.ioConnected(&io);
    EXPECT_EQ(20000, io.timeout);
    EXPECT_EQ(CConnection::stateNotStarted, conn.state());
    // The writer appears only with authSuccess; the next test finds it still null after the
    // version exchange.
    EXPECT_EQ(nullptr, conn.writer());
    EXPECT_STREQ("memory:1", conn.peerEndpoint());
  }

  TEST(CConnection, InitialisationThroughServerInit) {
    for (const char* line : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(line);
      TestClient client;
      client.feed(bytes(line));
      EXPECT_EQ(nullptr, client.conn.writer());
      client.io.takeOutput();
      // Drops the version reply and its event, so the comparisons below cover only what
      // authSuccess and ServerInit cause.
      client.cb.events.clear();
      client.conn.authSuccess();
      EXPECT_EQ(CConnection::stateServerInit, client.conn.state());
      Bytes clientInit = client.io.takeOutput();
      bool framed = client.conn.majorVersion() == 4;
      Bytes expectedInit{1};
      if (framed) {
        // The built-in extensions are enabled before ClientInit.
        expectedInit = frame(WireWriter().u16(17).string8("DesktopName").u8(1).take());
        for (const Bytes& b : {frame(WireWriter().u16(17).string8("EncodingList").u8(1).take()),
                               frame({0, 16, 1})})
          expectedInit.insert(expectedInit.end(), b.begin(), b.end());
      }
      EXPECT_EQ(expectedInit, clientInit);

      Bytes init = serverInit(300, 200, WirePixelFormat::rgb565(), "d\xc3\xa9sk", !framed);
      if (framed) init = frame(WireWriter().u16(16).bytes(init).take());
      // Splitting at every byte makes each field resume after running dry. An event raised again
      // on a retry would show up as a duplicate in the list below.
      client.feedBytewise(init);
      EXPECT_EQ(CConnection::stateNormal, client.conn.state());
      std::vector<std::string> expected = {"authSuccess", "desktopSize 300x200",
                                           "pixelFormat 16", "desktopName d\xc3\xa9sk",
                                           "serverInit"};
      EXPECT_EQ(expected, client.cb.events);
      EXPECT_EQ(300, client.conn.width());
      EXPECT_STREQ("d\xc3\xa9sk", client.conn.desktopName());
    }
  }

  TEST(CConnection, ServerInitLimits) {
    // Both the sides and the area are bounded. 32768x10 is only 327,680 pixels but fails on its
    // width; 10000x10000 has a shorter side but fails at 100,000,000 pixels, while 8192x8192
    // passes with 67,108,864.
    struct Case { int w, h; bool ok; } cases[] = {
      {0, 10, false}, {32768, 10, false}, {10000, 10000, false}, {8192, 8192, true}, {1, 1, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
      TestClient client;
      client.feed(bytes("RFB 003.008\n"));
      client.conn.authSuccess();
      Bytes init = serverInit(c.w, c.h, WirePixelFormat::rgb888(), "", true);
      if (c.ok) {
        client.feed(init);
        EXPECT_EQ(CConnection::stateNormal, client.conn.state());
      } else {
        try {
          client.feed(init);
          ADD_FAILURE() << "accepted";
        } catch (const plat::Exception& e) {
          EXPECT_EQ("RFB protocol error: bad desktop size " + std::to_string(c.w) + "x" +
                      std::to_string(c.h),
                    e.message);
        }
      }
    }
  }

  TEST(CConnection, FramedMessageOutOfPlaceBeforeServerInit) {
    TestClient client;
    client.feed(bytes("RFB 004.001\n"));
    client.conn.authSuccess();
    try {
      client.feed(frame(WireWriter().u16(2).take()));
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("RFB protocol error: invalid init message type 2", e.message);
    }
  }

  TEST(CConnection, SecondCloseChangesNothing) {
    TestClient client;
    client.toNormal("RFB 004.001\n");
    // Created after toNormal so that lines() holds only what the closes log.
    zortest::LogCapture log("CConnection");
    client.conn.close(rfb::ConnClose("first", "ViewerClosed", 4));
    EXPECT_EQ(CConnection::stateClosed, client.conn.state());
    EXPECT_EQ(std::vector<std::string>{"close: [ViewerClosed] first"}, log.lines());
    Bytes message = WireWriter().u16(19).string8("first").u8(0).u8(0).string8("ViewerClosed").take();
    EXPECT_EQ(frame(message), client.io.takeOutput());

    client.conn.close(rfb::ConnClose("second", "", 4));
    EXPECT_EQ(1u, log.lines().size());
    EXPECT_TRUE(client.io.takeOutput().empty());
    EXPECT_STREQ("first", client.conn.closeReason().message);
    EXPECT_FALSE(client.conn.processMsg());
    EXPECT_EQ(nullptr, client.conn.writer());
  }

  TEST(CConnection, CloseMessageOnlyWhenAskedAndFramed) {
    TestClient v3, v4;
    v3.toNormal("RFB 003.008\n");
    v4.toNormal("RFB 004.001\n");
    // Each client misses one condition for sending the message: the first has no frames to carry
    // it, and the second closes with 3 where the test above used 4.
    v3.conn.close(rfb::ConnClose("bye", "ViewerClosed", 4));
    v4.conn.close(rfb::ConnClose("bye", "ProtocolError", 3));
    EXPECT_TRUE(v3.io.takeOutput().empty());
    EXPECT_TRUE(v4.io.takeOutput().empty());
  }

  TEST(CConnection, PixelFormatSizesTheColourMap) {
    TestClient client;
    client.cb.colourMap = rfb::ManagedColourMap(16);
    client.cb.colourMap.set(3, rfb::Rgb(1, 2, 3));
    // Depth sets the map size, not bits per pixel: depth 4 gives 2^4 = 16 entries, pal8 gives 256,
    // and a true colour format needs none.
    client.conn.setPixelFormat(rfb::PixelFormat(8, 4, false, false, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(16, client.cb.colourMap.size());
    client.conn.setPixelFormat(rfb::PixelFormat::pal8());
    EXPECT_EQ(256, client.cb.colourMap.size());
    // Starts at 9 so that a zero afterwards must have been written by lookup.
    rfb::Rgb c(9, 9, 9);
    client.cb.colourMap.lookup(3, &c);
    EXPECT_EQ(0, c.r);  // storage replaced when growing
    client.conn.setPixelFormat(rfb::PixelFormat::rgb888());
    EXPECT_EQ(0, client.cb.colourMap.size());
    try {
      client.conn.setPixelFormat(rfb::PixelFormat(12, 12, false, true, 15, 15, 15, 8, 4, 0));
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      // Compares just the 38 characters of fixed text; what follows them is left open.
      EXPECT_EQ(0, strncmp("RFB protocol error: bad pixel format: ", e.message, 38)) << e.message;
    }
  }

  TEST(CConnection, DesktopNameIsReportedEvenWhenUnchanged) {
    TestClient client;
    client.conn.setDesktopName("a");
    client.conn.setDesktopName("a");
    EXPECT_EQ((std::vector<std::string>{"desktopName a", "desktopName a"}), client.cb.events);
  }

  TEST(CConnection, HandleExceptionClosesOutsideProcessMsg) {
    TestClient client;
    client.toNormal("RFB 003.008\n");
    EXPECT_FALSE(client.conn.handleException(plat::Exception("gone", "Lost")));
    EXPECT_EQ(CConnection::stateClosed, client.conn.state());
    // The exception brings only its text and type name; the reason number 3 is chosen by
    // handleException.
    EXPECT_EQ(3, client.conn.closeReason().reason);
    EXPECT_STREQ("Lost", client.conn.closeReason().typeName());
  }

  // Inside processMsg the exception goes back to processMsg's caller, who
  // closes; the connection is not closed under the running reader.
  TEST(CConnection, HandleExceptionInsideProcessMsgLeavesTheClose) {
    struct Callback : RecordingCallback {
      void bell(rfb::Connection* c) override { handled = c->handleException(plat::Exception("x")); }
      bool handled = false;
    };
    Callback cb;
    MemIo io;
    CConnection conn(&cb);
    conn.ioConnected(&io);
    conn.start();
    io.in.write("RFB 003.008\n", 12);
    // Runs until processMsg finds no complete message, which leaves the version handled before
    // authSuccess is called.
    while (conn.processMsg()) {
    }
    conn.authSuccess();
    Bytes init = serverInit(8, 8, WirePixelFormat::rgb888(), "", true);
    // A bell message, the single byte 2, follows ServerInit directly, so the loop below reaches
    // the callback while processMsg is still running.
    init.push_back(2);
    io.in.write(init.data(), init.size());
    while (conn.processMsg()) {
    }
    // True marks the deferred case; the call made outside processMsg in the test above returned
    // false.
    EXPECT_TRUE(cb.handled);
    EXPECT_EQ(CConnection::stateNormal, conn.state());
  }

  // A client on a blocking socket answers the scripted server's version.
  class SocketIo : public StubIo {
  public:
    explicit SocketIo(int fd) : in(fd, 10000), out(fd, 10000) {
      inStream = &in;
      outStream = &out;
    }
    rdr::FdInStream in;
    rdr::FdOutStream out;
  };

  TEST(CConnectionLoopback, AppleVersionIsAnsweredWith38) {
    zortest::ServerConfig config;
    config.version = "RFB 003.889\n";
    zortest::ScriptedServer server(config);
    // Declared before io, which borrows its descriptor, so the streams are destroyed first.
    zortest::TestSocket socket = zortest::TestSocket::connectLoopback(server.port());
    SocketIo io(socket.fd());
    RecordingCallback cb;
    CConnection conn(&cb);
    conn.ioConnected(&io);
    conn.start();
    // One call is enough here because the read waits for the server's line, where the in-memory
    // streams would report that nothing is there yet.
    EXPECT_TRUE(conn.processMsg());
    auto version = server.waitFor(zortest::is(zortest::ClientMessage::Kind::Version));
    ASSERT_TRUE(version.has_value());
    // The server records the line without its newline.
    EXPECT_EQ("RFB 003.008", version->text);
    EXPECT_EQ(CConnection::stateSecurity, conn.state());
  }

}
