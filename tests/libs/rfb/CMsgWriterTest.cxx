/*
 * Checks the bytes that the client's message writer puts on the wire, called directly on a
 * connection already brought to the normal state. The expected message is built by hand from the
 * protocol fields and given the envelope of the version in use: an 8-bit type before RFB 4, a
 * frame with a 16-bit type from then on. Taking the output empties it, so a comparison sees just
 * what was written since the previous one. Messages that a version lacks are expected to leave no
 * output at all.
 */
#include "tests/libs/rfb/TestClient.h"

#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/ConnClose.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  // A client in the normal state whose writer the tests drive.
  struct Writer {
    explicit Writer(const char* version, int width = 1024, int height = 768) {
      // This comes first because the writer belongs to a connection whose version is settled; the
      // cast below is unchecked.
      client.toNormal(version, width, height);
      writer = static_cast<rfb::CMsgWriter*>(client.conn.writer());
    }
    bool framed() const { return client.conn.majorVersion() >= 4; }
    // The message as the version writes it: type byte and body, or a frame.
    Bytes message(int type, const Bytes& body) const {
      if (framed()) return frame(WireWriter().u16(type).bytes(body).take());
      return WireWriter().u8(type).bytes(body).take();
    }
    Bytes output() {
      Bytes out = client.io.takeOutput();
      // Framed output is passed through reframe so that it can be compared with the one frame
      // message() builds.
      return framed() ? reframe(out) : out;
    }

    TestClient client;
    rfb::CMsgWriter* writer;
  };

  TEST(CMsgWriter, PointerIsClampedIntoTheFramebuffer) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      Writer w(version);
      // On the 1024x768 desktop x = -5 becomes 0 and y = 20000 becomes 767, which is 0x02ff. Of
      // the button mask 0x101 the low byte 0x01 is sent.
      w.writer->pointerEvent(rfb::Point(-5, 20000), 0x101, false);
      EXPECT_EQ(w.message(5, {0x01, 0, 0, 0x02, 0xff}), w.output());
    }
  }

  TEST(CMsgWriter, RelativePointerTravelsAsExtensionMessageOnlyWhenFramed) {
    Writer v3("RFB 003.008\n");
    v3.writer->pointerEvent(rfb::Point(-2, 3), 1, true);
    EXPECT_TRUE(v3.output().empty());
    Writer v4("RFB 004.001\n");
    v4.writer->pointerEvent(rfb::Point(-2, 3), 1, true);
    // The negative step -2 travels as the 16-bit two's complement 0xfffe.
    EXPECT_EQ(v4.message(18, WireWriter().string8("RelPtr").u8(1).u16(0xfffe).u16(3).take()),
              v4.output());
  }

  TEST(CMsgWriter, EncodingListsPerVersionAndFlags) {
    // only: the encoding named alone, as the line-speed probe asks.
    struct Case {
      const char* version;
      // True adds -314 and -239, and between them -311 when the version is framed.
      bool cursor;
      // Moves to the front and is left out further down, so no encoding is listed twice; -1 names
      // no preference and the list then starts with 1.
      int preferred;
      bool only;
      std::vector<int32_t> list;
    } cases[] = {
      {"RFB 004.001\n", true, 16, false, {16, 1, 22, 21, 15, 6, 5, 2, 0, -314, -311, -239, -223}},
      {"RFB 003.008\n", true, 16, false, {16, 1, 22, 21, 15, 6, 5, 2, 0, -314, -239, -223}},
      {"RFB 004.000\n", true, 15, false, {15, 1, 5, 22, 21, 16, 6, 2, 0, -314, -311, -239, -223}},
      {"RFB 004.001\n", false, 0, false, {0, 1, 22, 21, 16, 15, 6, 5, 2, -223}},
      {"RFB 003.008\n", false, -1, false, {1, 22, 21, 16, 15, 6, 5, 2, 0, -223}},
      {"RFB 004.001\n", true, 0, true, {0, -314, -311, -239, -223}},
      {"RFB 003.008\n", true, 0, true, {0, -314, -239, -223}},
      {"RFB 003.008\n", false, 0, true, {0, -223}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.preferred) + (c.only ? " only" : ""));
      Writer w(c.version);
      // Must be set before the call below, which writes the list at once.
      w.client.conn.useCursor = c.cursor;
      if (c.only) w.writer->setOnlyEncoding(c.preferred);
      else w.writer->setPreferredEncoding(c.preferred);
      WireWriter body;
      body.u8(0).u16(static_cast<unsigned>(c.list.size()));
      for (int32_t e : c.list) body.s32(e);
      EXPECT_EQ(w.message(2, body.take()), w.output());
    }
  }

  TEST(CMsgWriter, UpdateRequestWithFormatChange) {
    Writer v3("RFB 003.008\n");
    // The last argument announces a format change. RFB 3 holds the request back and writes
    // nothing, while RFB 4 sends it with the flag as an extra final byte. The rectangle runs from
    // (1, 2) to (11, 22), hence width 10 and height 20.
    v3.writer->writeFramebufferUpdateRequest(rfb::Rect(1, 2, 11, 22), true, true);
    EXPECT_TRUE(v3.output().empty());
    v3.writer->writeFramebufferUpdateRequest(rfb::Rect(1, 2, 11, 22), true, false);
    EXPECT_EQ(v3.message(3, {1, 0, 1, 0, 2, 0, 10, 0, 20}), v3.output());
    Writer v4("RFB 004.001\n");
    v4.writer->writeFramebufferUpdateRequest(rfb::Rect(1, 2, 11, 22), false, true);
    EXPECT_EQ(v4.message(3, {0, 1, 0, 2, 0, 10, 0, 20, 0, 1}), v4.output());
  }

  TEST(CMsgWriter, KeyPixelFormatAndCutText) {
    for (const char* version : {"RFB 003.008\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      Writer w(version);
      w.writer->keyEvent(0xffe1, true);
      EXPECT_EQ(w.message(4, {1, 0, 0, 0, 0, 0xff, 0xe1}), w.output());
      w.writer->writeSetPixelFormat(rfb::PixelFormat::rgb565());
      WireWriter pf;
      pf.zeros(3);
      WirePixelFormat::rgb565().write(pf);
      EXPECT_EQ(w.message(0, pf.take()), w.output());
    }
  }

  TEST(CMsgWriter, CutTextInTheWireCharset) {
    // 100 times "a", e-acute, a CJK character: 300 bytes of UTF-8 text.
    std::string text, latin1;
    for (int i = 0; i < 50; i++) {
      // A round adds 1 + 2 + 3 = 6 bytes of UTF-8 but 3 of Latin-1, where the CJK character has no
      // code and becomes a question mark.
      text += "a\xc3\xa9\xe4\xb8\xad";
      latin1 += "a\xe9?";
    }
    Writer v3("RFB 003.008\n");
    v3.writer->clientCutText(static_cast<int>(text.size()), text.data());
    EXPECT_EQ(v3.message(6, WireWriter().zeros(3).string32(latin1).take()), v3.output());
    Writer v4("RFB 004.001\n");
    v4.writer->clientCutText(static_cast<int>(text.size()), text.data());
    EXPECT_EQ(v4.message(6, WireWriter().zeros(3).string32(text).take()), v4.output());
    // This version gets no cut text, even for plain ASCII.
    Writer apple("RFB 003.889\n");
    apple.writer->clientCutText(3, "abc");
    EXPECT_TRUE(apple.output().empty());
  }

  TEST(CMsgWriter, SharedMessagesOnlyWhenFramed) {
    Writer v4("RFB 004.001\n");
    v4.writer->writeClose(rfb::ConnClose("no", "AuthFailure", 17));
    EXPECT_EQ(v4.message(19, WireWriter().string8("no").u8(1).u8(0).string8("AuthFailure").take()),
              v4.output());
    // Longer than 255, the largest value one length byte can hold, so the writer's form for long
    // strings is compared too.
    std::string longName(300, 'n');
    v4.writer->writeExtensionEnable(longName.c_str(), true);
    EXPECT_EQ(v4.message(17, WireWriter().string8(longName).u8(1).take()), v4.output());
    v4.writer->writeSync(7, true);
    EXPECT_EQ(v4.message(20, {0, 0, 0, 7, 1}), v4.output());

    // The calls must return quietly on RFB 3; the single check at the end covers the three writes.
    Writer v3("RFB 003.008\n");
    v3.writer->writeClose(rfb::ConnClose("no", "AuthFailure", 17));
    v3.writer->writeExtensionEnable("Chat", true);
    v3.writer->writeSync(7, true);
    EXPECT_EQ(0, v3.writer->extensionSpace("Chat"));
    EXPECT_TRUE(v3.output().empty());
  }

}
