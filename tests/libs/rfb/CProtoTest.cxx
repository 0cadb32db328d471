/*
 * Checks how the client reads server messages once it is in the normal state. Scripts of messages
 * are fed to a fresh client, plain for RFB 3 or framed for RFB 4, and the callbacks it makes are
 * compared as a list of event strings. Where the result is pixels, colours or a cursor, the stored
 * data is inspected as well, and malformed input is judged by the text of the exception. The last
 * test reads the same kinds of messages from a scripted server over a loopback connection.
 */
#include "tests/libs/rfb/TestClient.h"

#include "lib2/rfb/Cursor.h"
#include "lib2/rfb/CursorWithMask.h"
#include "libs/rfb/Encodings.h"
#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"
#include "tests/support/Image.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ZlibEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>

using namespace rfbtest;
using Events = std::vector<std::string>;

namespace {

  const char* versionOf(bool framed) { return framed ? "RFB 004.001\n" : "RFB 003.008\n"; }

  // Runs the script on a fresh client in the normal state, fed at once or
  // a byte at a time.
  Events run(bool framed, const Bytes& script, bool bytewise,
             const WirePixelFormat& format = WirePixelFormat::pal8(), int width = 64,
             int height = 48) {
    TestClient client;
    client.toNormal(versionOf(framed), width, height, format);
    if (bytewise) client.feedBytewise(script); else client.feed(script);
    // Input that arrives in pieces can make the client ask for the rendering handler again, so
    // repeats are dropped to make both ways of feeding comparable.
    return withoutRepeatedHandlers(client.cb.events);
  }

  // Returns the text of the exception that ends the feed, or a fixed string when there is none, so
  // that wrongly accepted input shows up as an ordinary mismatch.
  std::string errorOf(bool framed, const Bytes& script, int width = 64, int height = 48) {
    TestClient client;
    client.toNormal(versionOf(framed), width, height, WirePixelFormat::pal8());
    try {
      client.feed(script);
    } catch (const plat::Exception& e) {
      return e.message;
    }
    return "no error";
  }

  // The count on the wire is taken from the entries, so it can't disagree with them. Two entries
  // make a body of 5 + 2 * 6 = 17 bytes.
  Bytes colourMapBody(int first, const std::vector<std::array<unsigned, 3>>& entries) {
    WireWriter w;
    w.u8(0).u16(first).u16(static_cast<unsigned>(entries.size()));
    for (const auto& e : entries) w.u16(e[0]).u16(e[1]).u16(e[2]);
    return w.take();
  }

  TEST(CProto, EveryServerMessageReadsTheSameBytewise) {
    for (bool framed : {false, true}) {
      SCOPED_TRACE(framed ? "framed" : "plain");
      ServerScript s(framed);
      s.message(2, {});
      s.message(1, colourMapBody(2, {{0xffff, 0, 0}, {0, 0x8000, 0x0101}}));
      s.message(3, WireWriter().zeros(3).string32("hello").take());
      s.update({});
      // The desktop size comes last in the update because the rectangles before it are meant for
      // the old 64x48 framebuffer.
      s.update({
        {1, 1, 2, 1, rfb::encodingRaw, {7, 8}},
        {4, 1, 2, 1, rfb::encodingCopyRect, WireWriter().u16(1).u16(1).take()},
        // 2 x 2 cursor, hotspot (1, 0): pixels, then a mask row per line.
        {1, 0, 2, 2, rfb::pseudoEncodingCursor, {1, 2, 3, 4, 0x80, 0x40}},
        // Alpha cursor in Raw RGBA: only the bottom-right pixel shows.
        {0, 0, 2, 2, rfb::pseudoEncodingCursorWithAlpha,
         WireWriter().s32(rfb::encodingRaw).zeros(12).u32(0xff0000ff).take()},
        // The same with the hotspot on that pixel.
        {1, 1, 2, 2, rfb::pseudoEncodingCursorWithAlphaOld,
         WireWriter().s32(rfb::encodingRaw).zeros(12).u32(0xff0000ff).take()},
        {0, 0, 100, 80, rfb::pseudoEncodingDesktopSize, {}},
      });
      if (framed) s.message(19, WireWriter().string8("bye").u8(1).u8(0).string8("ConnFailed").take());

      // The copy goes from (1, 1) to (4, 1), a shift of 3,0, and its handler is requested for
      // source and destination together: x from 1 to 6, so 5x1. Cursor offsets are the negated
      // hotspot. The crop keeps the hotspot as well as the visible pixels: the first alpha cursor
      // stays 2x2 because its hotspot lies in the opposite corner, while the second shrinks to
      // 1x1.
      Events expected = {
        "bell",
        "colourMap 2 2",
        "cutText 5 hello",
        "updateStart", "updateEnd",
        "updateStart",
        "beginRect 2x1+1+1 0", "handler 2x1+1+1", "damaged 2x1+1+1", "endRect 2x1+1+1 0",
        "beginRect 2x1+4+1 1", "handler 5x1+1+1", "damaged 2x1+4+1", "copyRect 2x1+4+1 by 3,0",
        "endRect 2x1+4+1 1",
        "cursor 2x2+-1+0",
        "cursor 2x2+0+0",
        "cursor 1x1+0+0",
        "desktopSize 100x80",
        "updateEnd",
      };
      // The close message exists in the framed protocol, so the plain script ends with the update.
      if (framed) expected.push_back("peerClose bye [ConnFailed] 17");
      EXPECT_EQ(expected, run(framed, s.bytes, false));
      // Feeding single bytes makes the reader stop and resume inside fields, headers and pixel
      // data; the events must not change.
      EXPECT_EQ(expected, run(framed, s.bytes, true));
    }
  }

  TEST(CProto, ColourMapEntriesAreScaledAndStored) {
    TestClient client;
    client.toNormal("RFB 003.008\n", 64, 48, WirePixelFormat::pal8());
    // Entries 254 and 255 fill the map exactly to its end.
    client.feed(ServerScript(false).message(1, colourMapBody(254, {{0xffff, 0x8000, 0x0101}, {0, 0, 0}})).bytes);
    rfb::Rgb c;
    client.cb.colourMap.lookup(254, &c);
    EXPECT_EQ(255, c.r);
    // Scaling is value * 255 / 65535, rounded down: 0x8000 gives 127.5 and so 127, where taking
    // the high byte would give 128. 0x0101 gives exactly 1.
    EXPECT_EQ(127, c.g);
    EXPECT_EQ(1, c.b);
  }

  TEST(CProto, ColourMapEntriesWithoutAMapOrInTrueColourAreConsumed) {
    // The bell behind the colour map proves that the entry was read to its end; leftover bytes
    // would be taken for message types.
    Bytes script = ServerScript(false).message(1, colourMapBody(0, {{1, 2, 3}})).message(2, {}).bytes;
    EXPECT_EQ(Events{"bell"}, run(false, script, false, WirePixelFormat::rgb888()));
    TestClient client;
    // The second way to have nowhere to store entries: a palette format, but no map from the
    // callback.
    client.cb.withColourMap = false;
    client.toNormal("RFB 003.008\n", 64, 48, WirePixelFormat::pal8());
    client.feed(script);
    EXPECT_EQ(Events{"bell"}, client.cb.events);
  }

  TEST(CProto, RectanglesAtTheFramebufferEdge) {
    // 0 + 64 equals the width, so this is the widest rectangle that still fits.
    Bytes fits = ServerScript(false).update({{0, 0, 64, 1, rfb::encodingRaw, Bytes(64)}}).bytes;
    EXPECT_EQ((Events{"updateStart", "beginRect 64x1+0+0 0", "handler 64x1+0+0",
                      "damaged 64x1+0+0", "endRect 64x1+0+0 0", "updateEnd"}),
              run(false, fits, false));
    // A rectangle of width 0 carries no pixel data but is still begun and ended. The checks look
    // for these two events and leave open what happens between them.
    Bytes empty = ServerScript(false).update({{3, 3, 0, 5, rfb::encodingRaw, {}}}).bytes;
    Events events = run(false, empty, false);
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "beginRect 0x5+3+3 0"));
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "endRect 0x5+3+3 0"));
  }

  TEST(CProto, CopyRectOverlappingItsSourceCopiesSafely) {
    TestClient client;
    client.toNormal("RFB 003.008\n", 8, 1, WirePixelFormat::pal8());
    client.feed(ServerScript(false).update({
      {0, 0, 8, 1, rfb::encodingRaw, {1, 2, 3, 4, 5, 6, 7, 8}},
      {2, 0, 5, 1, rfb::encodingCopyRect, WireWriter().u16(0).u16(0).take()},
    }).bytes);
    std::vector<uint32_t> row;
    for (int x = 0; x < 8; x++) row.push_back(client.cb.framebuffer.getPixel(rfb::Point(x, 0)));
    // The five pixels 1 to 5 move two places to the right. Copying from left to right in place
    // would read pixels already overwritten and give 1, 2, 1, 2, 1, 2, 1, 8.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 1, 2, 3, 4, 5, 8}), row);
  }

  TEST(CProto, CursorWithoutVisiblePixelsArrivesAsNone) {
    // The mask is all zero, so nothing is visible. The pixels and mask must still be consumed for
    // the update to end properly.
    Bytes script = ServerScript(false).update({{0, 0, 2, 2, rfb::pseudoEncodingCursor, {1, 2, 3, 4, 0, 0}}}).bytes;
    EXPECT_EQ((Events{"updateStart", "cursor none", "updateEnd"}), run(false, script, true));
  }

  TEST(CProto, CursorPixelsAndMaskArriveIntact) {
    TestClient client;
    client.toNormal("RFB 003.008\n", 64, 48, WirePixelFormat::pal8());
    // 9 x 1: the mask row takes two bytes; only the last pixel shows.
    Bytes body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00, 0x80};
    client.feedBytewise(ServerScript(false).update({{8, 0, 9, 1, rfb::pseudoEncodingCursor, body}}).bytes);
    ASSERT_TRUE(client.cb.cursor);
    // The visible pixel is also the hotspot, at x = 8, so the crop leaves one pixel.
    EXPECT_EQ(rfb::Rect(0, 0, 1, 1), client.cb.cursor->image.getRect());
    EXPECT_EQ(9u, client.cb.cursor->image.getPixel(rfb::Point(0, 0)));
  }

  // Zlib rectangles share one zlib stream for the whole connection, so the
  // second rectangle decodes only when the first one's decoder is reused.
  TEST(CProto, DecoderIsKeptForLaterRectangles) {
    zortest::Image image(4, 1);
    const zortest::Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
    for (int x = 0; x < 4; x++) image.at(x, 0) = colours[x];
    zortest::ZlibEncoder encoder;
    WirePixelFormat format = WirePixelFormat::rgb888();
    // One encoder makes both rectangles, so the second continues the compression state of the
    // first. They have to be encoded in the order in which they are sent.
    Bytes first = encoder.encode(image, {0, 0, 2, 1}, format);
    Bytes second = encoder.encode(image, {2, 0, 2, 1}, format);
    TestClient client;
    client.toNormal("RFB 003.008\n", 4, 1, format);
    // Two separate updates, so the decoder has to survive the end of the first one.
    client.feedBytewise(ServerScript(false).update({{0, 0, 2, 1, rfb::encodingZlib, first}})
                          .update({{2, 0, 2, 1, rfb::encodingZlib, second}}).bytes);
    for (int x = 0; x < 4; x++) {
      rfb::Rgba c;
      const rfb::FullFramePixelBuffer& fb = client.cb.framebuffer;
      // Framebuffer pixels are in the client's format and have to be converted before they can be
      // compared with the source colours.
      fb.getPf().pixelToRgba(fb.getPixel(rfb::Point(x, 0)), &c, nullptr);
      EXPECT_EQ(colours[x].r, c.r) << x;
      EXPECT_EQ(colours[x].b, c.b) << x;
    }
  }

  TEST(CProto, Errors) {
    struct Case {
      const char* name;
      bool framed;
      Bytes script;
      std::string error;
    };
    auto update = [](std::vector<ScriptRect> rects, bool framed = false) {
      return ServerScript(framed).update(rects).bytes;
    };
    const std::string p = "RFB protocol error: ";
    // The limits are crossed narrowly: 0 + 65 > 64 in width, 40 + 9 = 49 > 48 in height, 61 + 4 =
    // 65 > 64 for the copy source, and colour entries 250 to 256 where 255 is the last. The cut
    // text length 2^31 is one more than a signed 32-bit integer holds, and it must be refused from
    // the length alone, as no text follows.
    const Case cases[] = {
      {"one pixel too wide", false, update({{0, 0, 65, 1, rfb::encodingRaw, Bytes(65)}}),
       p + "bad rectangle: 65x1 at 0,0 exceeds 64x48"},
      {"below the bottom", true, update({{0, 40, 1, 9, rfb::encodingRaw, Bytes(9)}}, true),
       p + "bad rectangle: 1x9 at 0,40 exceeds 64x48"},
      {"CopyRect source outside", false,
       update({{0, 0, 4, 4, rfb::encodingCopyRect, WireWriter().u16(61).u16(0).take()}}),
       p + "bad CopyRect: 4x4 at 61,0 exceeds 64x48"},
      {"unknown encoding", false, update({{0, 0, 1, 1, 7, {}}}), p + "unknown rect encoding 7"},
      {"colour map past 256", false, ServerScript(false).message(1, colourMapBody(250, std::vector<std::array<unsigned, 3>>(7))).bytes,
       p + "SetColourMapEntries 250,7 out of range [0,255]"},
      {"cut text 2^31", false, ServerScript(false).message(3, WireWriter().zeros(3).u32(0x80000000u).take()).bytes,
       p + "CutText too long"},
      {"desktop size 0", false, update({{0, 0, 0, 10, rfb::pseudoEncodingDesktopSize, {}}}),
       p + "bad desktop size 0x10"},
      {"RFB 3 type 4", false, ServerScript(false).message(4, {}).bytes, p + "invalid message type 4"},
      {"RFB 4 ServerInit again", true, ServerScript(true).message(16, {}).bytes, p + "invalid message type 16"},
      // Cursor sizes are bounded before anything is allocated.
      {"cursor wider than the desktop", false, update({{0, 0, 65, 1, rfb::pseudoEncodingCursor, {}}}),
       p + "bad cursor size"},
      {"cursor of 65535 rows", false, update({{0, 0, 1, 65535, rfb::pseudoEncodingCursor, {}}}),
       p + "bad cursor size"},
      {"alpha cursor too tall", true, update({{0, 0, 1, 49, rfb::pseudoEncodingCursorWithAlpha, {}}}, true),
       p + "bad cursor size"},
      {"old alpha cursor too wide", false, update({{0, 0, 65, 1, rfb::pseudoEncodingCursorWithAlphaOld, {}}}),
       p + "bad cursor size"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A new client is used per case, since an exception ends the feed in the middle of a
      // message.
      EXPECT_EQ(c.error, errorOf(c.framed, c.script));
    }
  }

  TEST(CProto, CursorsAreCappedOnLargeDesktops) {
    // 1025 is well within the 4000 pixel desktop, so the refusal comes from a fixed cap and not
    // from the desktop size. No pixels are sent, so the size alone must trigger it.
    Bytes script = ServerScript(false).update({{0, 0, 1025, 1, rfb::pseudoEncodingCursor, {}}}).bytes;
    EXPECT_EQ("RFB protocol error: bad cursor size", errorOf(false, script, 4000, 3000));
  }

  TEST(CProto, MissingRenderingHandlerEndsTheConnection) {
    TestClient client;
    client.toNormal("RFB 003.008\n", 64, 48, WirePixelFormat::pal8());
    // From here on the callback supplies no handler, so the first rectangle that needs one fails
    // an assertion.
    client.cb.withHandler = false;
    try {
      client.feed(ServerScript(false).update({{0, 0, 1, 1, rfb::encodingRaw, {1}}}).bytes);
      ADD_FAILURE() << "accepted";
    } catch (const plat::AssertionFail& e) {
      // Compares just the start of the message, up to the colon, so what follows it may change
      // freely.
      EXPECT_EQ(0, std::string(e.message).find("Assertion 'rh' failed at libs/rfb/CConnection:")) << e.message;
    }
  }

  TEST(CProto, FramedRectangleEncodingsAndLeftoverBytes) {
    TestClient client;
    client.toNormal("RFB 004.001\n", 64, 48, WirePixelFormat::pal8());
    ServerScript s(true);
    // 0xFF21 is DesktopSize; the reader leaves the trailing bytes, which the
    // end of the message skips.
    s.message(0xff21, WireWriter().u16(0).u16(0).u16(30).u16(20).zeros(5).take());
    // A Raw rectangle, encoding 0, sent as a message of its own. It has no surrounding update,
    // hence no updateStart or updateEnd among the events.
    s.message(0x8000, WireWriter().u16(0).u16(0).u16(1).u16(1).u8(9).take());
    client.feedBytewise(s.bytes);
    Events expected = {"desktopSize 30x20", "beginRect 1x1+0+0 0", "handler 1x1+0+0",
                       "damaged 1x1+0+0", "endRect 1x1+0+0 0"};
    EXPECT_EQ(expected, withoutRepeatedHandlers(client.cb.events));
  }

}

namespace {

  TEST(CProtoLoopback, ReadsWhatTheScriptedServerSends) {
    for (const char* version : {"RFB 003.003\n", "RFB 004.001\n"}) {
      SCOPED_TRACE(version);
      zortest::ServerConfig config;
      config.version = version;
      config.width = 32;
      config.height = 24;
      config.answer = zortest::UpdateAnswer::Never;
      zortest::ScriptedServer server(config);
      LoopbackClient client(server);
      ASSERT_TRUE(client.handshake());
      EXPECT_EQ(32, client.conn.width());
      EXPECT_STREQ("scripted desktop", client.conn.desktopName());

      zortest::Image shape(3, 2, {255, 255, 255, 255});
      // One transparent corner gives the cursor a real mask, while the remaining pixels still span
      // the full 3x2, so cropping doesn't change its size.
      shape.at(0, 0).a = 0;
      server.sendBell();
      server.sendCutText("clip");
      // The copy takes its source from (4, 6) and puts it at (10, 10), which the client reports as
      // a shift of 6,4. It follows the picture because it copies pixels drawn by it.
      server.sendUpdate({zortest::UpdateRect::picture({0, 0, 32, 24}, zortest::encoding::Raw),
                         zortest::UpdateRect::copy({10, 10, 8, 8}, 4, 6),
                         zortest::UpdateRect::cursor(1, 1, shape),
                         zortest::UpdateRect::alphaCursor(2, 0, shape)});
      // Messages are read in the order sent, so once the update has ended the bell and the
      // clipboard text have been handled too.
      ASSERT_TRUE(client.runUntil("updateEnd"));
      for (const char* event : {"bell", "cutText 4 clip", "copyRect 8x8+10+10 by 6,4",
                                "cursor 3x2+-1+-1", "cursor 3x2+-2+0"})
        EXPECT_EQ(1, std::count(client.cb.events.begin(), client.cb.events.end(), event)) << event;

      // The server's own picture is the reference, so the copied area has to match as well as the
      // raw pixels.
      zortest::Image picture = server.image();
      const rfb::FullFramePixelBuffer& fb = client.cb.framebuffer;
      EXPECT_EQ(0, wrongPixels(fb, picture, 32, 24));
    }
  }

}
