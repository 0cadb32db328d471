/*
 * Feeds scripted server messages to a TestClient and compares the callback events it records, for
 * clipboard text and for the server's close. A test first calls toNormal, which also empties the
 * event list, then builds its messages with ServerScript, framed for version 4 and plain for
 * version 3. How the input is cut into pieces must not change the events.
 */
#include "tests/libs/rfb/TestClient.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace rfbtest;
using Events = std::vector<std::string>;

namespace {

  Bytes cutText(const std::string& text) {
    return WireWriter().zeros(3).string32(text).take();
  }

  // MaxCutText as a policy for the life of the object; the protocol object
  // copies it when it is made.
  struct CutTextLimit {
    explicit CutTextLimit(const char* value) {
      plat::Configuration::global()->set("MaxCutText", value, plat::PolicyPriority);
    }
    ~CutTextLimit() { plat::Configuration::global()->get("MaxCutText")->unset(plat::PolicyPriority); }
  };

  // Text beyond the limit is skipped, the stream kept in step, and nothing
  // delivered: an empty text would replace the local clipboard.
  TEST(Proto, CutTextUpToTheLimitIsDeliveredBeyondItSkipped) {
    CutTextLimit limit("10");
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      for (bool bytewise : {false, true}) {
        SCOPED_TRACE(std::string(version, 11) + (bytewise ? " bytewise" : " at once"));
        TestClient client;
        client.toNormal(version);
        // Character 6 of the version line is the last digit of the major version, so '4' selects
        // framed messages.
        ServerScript s(version[6] == '4');
        // Ten bytes are just within the limit, eleven just beyond it. The bell is recognised only
        // if exactly the skipped text was consumed before it.
        s.message(3, cutText("0123456789")).message(3, cutText("0123456789A")).message(2, {});
        zortest::LogCapture log("Proto", true);
        if (bytewise) client.feedBytewise(s.bytes); else client.feed(s.bytes);
        EXPECT_EQ((Events{"cutText 10 0123456789", "bell"}), client.cb.events);
        // One line, even when the text comes bytewise and is skipped over many calls.
        EXPECT_EQ(1, log.count("30 Clipboard text exceeds MaxCutText parameter"));
      }
    }
  }

  TEST(Proto, LargeCutTextInPiecesIsDeliveredOnce) {
    std::string text;
    for (int i = 0; i < 100000; i++) text.push_back(static_cast<char>('a' + i % 26));
    TestClient client;
    client.toNormal("RFB 003.008\n");
    Bytes script = ServerScript(false).message(3, cutText(text)).bytes;
    // Type, three zeros, four length bytes and the text make 100008 bytes: 100 pieces of 1000 and
    // a last one of 8.
    for (size_t at = 0; at < script.size(); at += 1000) {
      size_t n = std::min<size_t>(1000, script.size() - at);
      client.io.in.write(script.data() + at, n);
      client.pump();
    }
    ASSERT_EQ(1u, client.cb.events.size());
    EXPECT_EQ("cutText 100000 " + text, client.cb.events[0]);
  }

  TEST(Proto, CutTextIsConvertedFromTheWireCharset) {
    struct Case { const char* version; Bytes wire; std::string delivered; } cases[] = {
      // Latin-1 before 4.1, with the euro sign at 0x80.
      {"RFB 003.008\n", {'a', 0xe9, 0x80}, "a\xc3\xa9\xe2\x82\xac"},
      // UTF-8 from 4.1 on; an invalid sequence becomes U+FFFD.
      {"RFB 004.001\n", {'a', 0xc3, 0xa9, 0xff}, "a\xc3\xa9\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.version);
      TestClient client;
      client.toNormal(c.version);
      bool framed = c.version[6] == '4';
      // The length sent counts wire bytes, the length delivered counts converted UTF-8 bytes: the
      // Latin-1 case sends 3 and delivers 1 + 2 + 3 = 6.
      client.feed(ServerScript(framed).message(3, WireWriter().zeros(3).u32(static_cast<uint32_t>(c.wire.size())).bytes(c.wire).take()).bytes);
      EXPECT_EQ((Events{"cutText " + std::to_string(c.delivered.size()) + " " + c.delivered}),
                client.cb.events);
    }
  }

  TEST(Proto, CloseFromTheServer) {
    // The expected line holds the message, the type name in brackets and the reason number. A
    // first flag of 1 gives 19 when the body ends there and 17 when a type name follows; flags 0
    // and 1 give 18.
    struct Case { Bytes body; const char* reason; } cases[] = {
      {WireWriter().string8("gone").u8(1).take(), "peerClose gone [] 19"},
      {WireWriter().string8("gone").u8(1).u8(0).string8("ConnFailed").take(),
       "peerClose gone [ConnFailed] 17"},
      {WireWriter().string8("gone").u8(0).u8(1).take(), "peerClose gone [] 18"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.reason);
      TestClient client;
      client.toNormal("RFB 004.001\n");
      client.feedBytewise(ServerScript(true).message(19, c.body).bytes);
      EXPECT_EQ(Events{c.reason}, client.cb.events);
      EXPECT_EQ(rfb::CConnection::stateClosed, client.conn.state());
      EXPECT_STREQ("gone", client.conn.closeReason().message);
    }
  }

}
