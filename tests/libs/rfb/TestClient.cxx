/*
 * Runs a client connection inside a test and turns its callbacks into lines of text that tests
 * compare. TestClient takes its input from memory and handles it in the calling thread, while
 * LoopbackClient talks to a scripted server over a socket and also gives the connection its
 * write-ready passes. The remaining helpers build the server's messages, plain or framed, and take
 * framed output apart again. In both clients the streams are handed to the connection before it is
 * started.
 */
#include "tests/libs/rfb/TestClient.h"

#include "lib1/plat/String.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/rfb/Cursor.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>

namespace rfbtest {

  // The test thread's timers, as the session's loop thread has them:
  // connections of 4.x arm their keep-alive. Tests fire timers directly.
  static plat::TimerManager timers;

  // Width, height, then the corner: Rect(2, 3, 6, 5) reads 4x2+2+3. Tests compare these strings
  // literally.
  std::string rectText(const rfb::Rect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
           std::to_string(r.tl.x) + "+" + std::to_string(r.tl.y);
  }

  RecordingCallback::RecordingCallback() : rfb::RenderingHandler(&framebuffer), colourMap(0) {}

  void RecordingCallback::peerClose(rfb::Connection*, const rfb::ConnClose& c) {
    add(std::string("peerClose ") + c.message + " [" + c.typeName() + "] " +
        std::to_string(c.reason));
  }

  // The text is taken by its length, so it needs no terminator and a zero byte inside it would be
  // kept.
  void RecordingCallback::serverCutText(rfb::Connection*, int length, const char* text) {
    add("cutText " + std::to_string(length) + " " + std::string(text, static_cast<size_t>(length)));
  }

  // The framebuffer follows the size, as it follows the format in setPixelFormat, so that later
  // rectangles are drawn into a matching buffer.
  void RecordingCallback::setDesktopSize(rfb::Connection*, const rfb::Point& size) {
    add("desktopSize " + std::to_string(size.x) + "x" + std::to_string(size.y));
    framebuffer.setSize(size);
  }

  void RecordingCallback::setPixelFormat(rfb::Connection*, const rfb::PixelFormat& pf) {
    add("pixelFormat " + std::to_string(pf.bpp));
    framebuffer.setPF(pf);
  }

  void RecordingCallback::setDesktopName(rfb::Connection*, const char* name) {
    add(std::string("desktopName ") + name);
  }

  void RecordingCallback::beginRect(rfb::Connection*, const rfb::Rect& r, int encoding) {
    add("beginRect " + rectText(r) + " " + std::to_string(encoding));
  }

  void RecordingCallback::endRect(rfb::Connection*, const rfb::Rect& r, int encoding) {
    add("endRect " + rectText(r) + " " + std::to_string(encoding));
  }

  void RecordingCallback::copyRect(rfb::Connection*, const rfb::Rect& r, const rfb::Point& offset) {
    add("copyRect " + rectText(r) + " by " + std::to_string(offset.x) + "," +
        std::to_string(offset.y));
  }

  void RecordingCallback::setColourMapEntries(rfb::Connection*, int first, int count) {
    add("colourMap " + std::to_string(first) + " " + std::to_string(count));
  }

  void RecordingCallback::setCursor(rfb::Connection*, const std::shared_ptr<rfb::Cursor>& c) {
    cursor = c;
    add(c ? "cursor " + rectText(c->image.getRect()) : std::string("cursor none"));
  }

  // Each request is recorded, also when withHandler is off and the connection gets no handler. How
  // often it asks may depend on how the input arrives; withoutRepeatedHandlers evens that out.
  rfb::RenderingHandler* RecordingCallback::getRenderingHandler(rfb::Connection*,
                                                                const rfb::Rect& r) {
    add("handler " + rectText(r));
    return withHandler ? this : nullptr;
  }

  void RecordingCallback::rectDamaged(const rfb::Rect& r) {
    add("damaged " + rectText(r));
  }

  LoopbackClient::LoopbackClient(zortest::ScriptedServer& server)
    : socket(zortest::TestSocket::connectLoopback(server.port())), in(socket.fd(), 10000),
      out(socket.fd(), 10000), conn(&cb) {
    io.inStream = &in;
    io.outStream = &out;
    conn.ioConnected(&io);
    conn.start();
  }

  // Runs messages until the state is normal or closed and returns false for closed. Only then are
  // the socket and the input stream made non-blocking, because runUntil needs reads that return
  // when there is no input.
  bool LoopbackClient::handshake() {
    while (conn.state() != rfb::CConnection::stateNormal &&
           conn.state() != rfb::CConnection::stateClosed)
      conn.processMsg();
    fcntl(socket.fd(), F_SETFL, fcntl(socket.fd(), F_GETFL) | O_NONBLOCK);
    in.setNonBlocking(true);
    return conn.state() == rfb::CConnection::stateNormal;
  }

  // Alternates between reading all available messages and write-ready passes until done() holds.
  // Returns false when poll fails or when no input comes within the deadline and no pass is owed.
  // The deadline applies to each wait, not to the whole call.
  bool LoopbackClient::runUntil(const std::function<bool()>& done) {
    for (;;) {
      while (conn.processMsg()) {
      }
      // As the session's loop does, the first pass and every write earn
      // another write-ready pass, and nothing else does: a message read
      // gets one only when its handling wrote. After a run of them, input
      // is looked at without waiting.
      bool writing = passOwed || out.length() != writtenAfterPass;
      // Ends when a pass writes nothing, when done() holds or after 64 passes. In the last two
      // cases a pass may still be owed; passOwed carries it to the next round or the next call,
      // and poll then does not wait.
      for (int passes = 0; writing && passes < 64 && !done(); passes++) {
        int before = out.length();
        conn.notifyWriteReady();
        writing = out.length() != before;
      }
      passOwed = writing;
      writtenAfterPass = out.length();
      if (done()) return true;
      pollfd p = {socket.fd(), POLLIN, 0};
      int ready = poll(&p, 1, writing ? 0 : static_cast<int>(zortest::kEventDeadline.count()));
      if (ready < 0 || (ready == 0 && !writing)) return false;
    }
  }

  // Looks through the whole list, so an event recorded before the call counts too. The line must
  // match in full.
  bool LoopbackClient::runUntil(const std::string& event) {
    return runUntil([this, &event] {
      return std::find(cb.events.begin(), cb.events.end(), event) != cb.events.end();
    });
  }

  TestClient::TestClient(const char* maxVersion, int ringSize) : io(ringSize), conn(&cb) {
    conn.ioConnected(&io);
    if (maxVersion) conn.setMaxProtocolVersion(maxVersion);
    conn.start();
  }

  // Handles messages until the connection is suspended or processMsg reports that it can go no
  // further with the input it has.
  void TestClient::pump() {
    while (!conn.suspended && conn.processMsg()) {
    }
  }

  void TestClient::feed(const Bytes& bytes) {
    io.feed(bytes);
    pump();
  }

  // Pumps after each byte, so that every read in a message is cut off at every possible place and
  // has to resume.
  void TestClient::feedBytewise(const Bytes& bytes) {
    for (uint8_t b : bytes) {
      io.in.write(&b, 1);
      pump();
    }
  }

  // Takes the connection from the version line to the normal state. Security is passed over by
  // calling authSuccess directly, and the output and events so far are dropped, so a test sees
  // only what it causes itself.
  void TestClient::toNormal(const std::string& versionLine, int width, int height,
                            const WirePixelFormat& format) {
    feed(Bytes(versionLine.begin(), versionLine.end()));
    conn.authSuccess();
    // The major version is known only once the version line has been fed. From 4 on the init
    // message has a 16-bit type, a frame and a short name length; before that it is sent bare with
    // a 32-bit one.
    bool framed = conn.majorVersion() >= 4;
    Bytes init = serverInit(width, height, format, "desk", !framed);
    if (framed) {
      WireWriter msg;
      msg.u16(16).bytes(init);
      init = frame(msg.take());
    }
    feed(init);
    io.takeOutput();
    cb.events.clear();
  }

  Bytes serverInit(int width, int height, const WirePixelFormat& format, const std::string& name,
                   bool longName) {
    WireWriter w;
    w.u16(width).u16(height);
    format.write(w);
    if (longName) w.string32(name); else w.string8(name);
    return w.take();
  }

  // Counts the pixels in the top left w by h whose red, green or blue differs from the picture;
  // alpha is not compared. Zero means a match.
  int wrongPixels(const rfb::FullFramePixelBuffer& fb, const zortest::Image& picture, int w,
                  int h) {
    int wrong = 0;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        rfb::Rgba c;
        fb.getPf().pixelToRgba(fb.getPixel(rfb::Point(x, y)), &c, nullptr);
        const zortest::Rgba& want = picture.at(x, y);
        wrong += c.r != want.r || c.g != want.g || c.b != want.b;
      }
    }
    return wrong;
  }

  Bytes frame(const Bytes& payload) {
    return zortest::frames(payload);
  }

  // Appends one message: with framing a 16-bit type and the body inside frames, otherwise a single
  // type byte and the body. Returns the script so that calls can be chained.
  ServerScript& ServerScript::message(int type, const Bytes& body) {
    WireWriter w;
    if (framed) {
      w.u16(static_cast<unsigned>(type)).bytes(body);
      Bytes framedMsg = frame(w.take());
      bytes.insert(bytes.end(), framedMsg.begin(), framedMsg.end());
    } else {
      bytes.push_back(static_cast<uint8_t>(type));
      bytes.insert(bytes.end(), body.begin(), body.end());
    }
    return *this;
  }

  // With framing an update is a start message, one message for each rectangle and an end message;
  // without it, a single message with a padding byte, the rectangle count and the rectangles.
  ServerScript& ServerScript::update(const std::vector<ScriptRect>& rects) {
    if (framed) {
      message(4, {});
      for (const ScriptRect& r : rects) {
        WireWriter w;
        w.u16(r.x).u16(r.y).u16(r.w).u16(r.h).bytes(r.body);
        // The low 15 bits of the encoding go into the type, with the top bit marking a rectangle:
        // -239 becomes 0xff11.
        message(0x8000 | (r.encoding & 0x7fff), w.take());
      }
      message(5, {});
    } else {
      WireWriter w;
      w.u8(0).u16(static_cast<unsigned>(rects.size()));
      for (const ScriptRect& r : rects)
        w.u16(r.x).u16(r.y).u16(r.w).u16(r.h).s32(r.encoding).bytes(r.body);
      message(0, w.take());
    }
    return *this;
  }

  // Joins frames into messages. The low 15 bits of a header are the payload length, and the top
  // bit marks the last frame of a message: 80 02 00 05 is one message, 00 05. A frame cut short
  // gives the bytes it has, and a message whose last frame is absent is not returned.
  std::vector<Bytes> unframe(const Bytes& frames) {
    std::vector<Bytes> messages;
    Bytes message;
    size_t at = 0;
    while (at + 2 <= frames.size()) {
      unsigned header = frames[at] << 8 | frames[at + 1];
      size_t n = std::min<size_t>(header & 0x7fff, frames.size() - at - 2);
      message.insert(message.end(), frames.begin() + at + 2, frames.begin() + at + 2 + n);
      at += 2 + n;
      if (header & 0x8000) {
        messages.push_back(message);
        message.clear();
      }
    }
    return messages;
  }

  // Frames each message anew, so the result depends on the messages alone and not on where the
  // frames were cut.
  Bytes reframe(const Bytes& frames) {
    Bytes out;
    for (const Bytes& message : unframe(frames)) {
      Bytes framed = frame(message);
      out.insert(out.end(), framed.begin(), framed.end());
    }
    return out;
  }

  // Drops a handler line only when it equals the line just before it; the same line after another
  // event stays, as do repeats of other events.
  std::vector<std::string> withoutRepeatedHandlers(std::vector<std::string> events) {
    auto repeated = [](const std::string& a, const std::string& b) {
      return a == b && a.compare(0, 8, "handler ") == 0;
    };
    events.erase(std::unique(events.begin(), events.end(), repeated), events.end());
    return events;
  }

}
