#ifndef TESTS_LIBS_RFB_TESTCLIENT_H
#define TESTS_LIBS_RFB_TESTCLIENT_H

#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/CConnCallback.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/IdList.h"
#include "libs/rfbsec/CAuthFactoryMgr.h"
#include "libs/rfbsec/CCipherFactoryMgr.h"
#include "libs/rfbsec/CSecTypeNone.h"
#include "tests/support/MemIo.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WirePixelFormat.h"
#include "tests/support/WireWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rfbtest {

  using zortest::Bytes;
  using zortest::MemIo;
  using zortest::StubIo;
  using zortest::WireWriter;
  using zortest::WirePixelFormat;

  // Records every report of the connection as one line of text.
  class RecordingCallback : public rfb::CConnCallback, public rfb::RenderingHandler {
  public:
    RecordingCallback();

    void versionChosen(rfb::Connection*) override { add("versionChosen"); }
    void authSuccess(rfb::Connection*) override { add("authSuccess"); }
    void peerClose(rfb::Connection*, const rfb::ConnClose& c) override;
    void serverCutText(rfb::Connection*, int length, const char* text) override;
    void serverInit(rfb::Connection*) override { add("serverInit"); }
    void setDesktopSize(rfb::Connection*, const rfb::Point& size) override;
    void setPixelFormat(rfb::Connection*, const rfb::PixelFormat& pf) override;
    void setDesktopName(rfb::Connection*, const char* name) override;
    void bell(rfb::Connection*) override { add("bell"); }
    void beginRect(rfb::Connection*, const rfb::Rect& r, int encoding) override;
    void endRect(rfb::Connection*, const rfb::Rect& r, int encoding) override;
    void copyRect(rfb::Connection*, const rfb::Rect& r, const rfb::Point& offset) override;
    void framebufferUpdateStart(rfb::Connection*) override { add("updateStart"); }
    void framebufferUpdateEnd(rfb::Connection*) override { add("updateEnd"); }
    void setColourMapEntries(rfb::Connection*, int first, int count) override;
    void setCursor(rfb::Connection*, const std::shared_ptr<rfb::Cursor>& cursor) override;
    rfb::ManagedColourMap* getColourMap(rfb::Connection*) override {
      return withColourMap ? &colourMap : nullptr;
    }
    rfb::RenderingHandler* getRenderingHandler(rfb::Connection*, const rfb::Rect& r) override;
    void getCipherSuites(rfb::Connection*, rfb::IdList& list, uint8_t& f) override {
      list = suites;
      f = suiteFlags;
    }
    rfb::CCipherFactory* getCipherFactory(rfb::Connection*) override { return &cipherFactories; }
    rfb::CAuthFactory* getAuthFactory(rfb::Connection*) override { return &authFactories; }
    void getAuthMethods(rfb::Connection*, std::vector<uint32_t>& methods) override {
      methods = authMethods;
    }
    rfb::CSecTypeFactory* getSecTypeFactory(rfb::Connection*) override { return &secTypeFactories; }
    void getSecTypes(rfb::Connection*, rfb::IdList& types, bool& clientOrder) override {
      types = secTypes;
      clientOrder = secTypesInClientOrder;
    }

    void rectDamaged(const rfb::Rect& r) override;

    void add(const std::string& line) { events.push_back(line); }
    // The framebuffer follows the desktop size in the connection's format.
    rfb::ManagedPixelBuffer framebuffer;
    rfb::ManagedColourMap colourMap;
    bool withColourMap = true;
    bool withHandler = true;
    rfb::IdList suites;
    uint8_t suiteFlags = 0;
    // Version 5.0: what a test registers.
    rfbsec::CCipherFactoryMgr cipherFactories;
    rfbsec::CAuthFactoryMgr authFactories;
    std::vector<uint32_t> authMethods;
    // The security types the client accepts: None without an identity
    // check unless a test registers more.
    rfbsec::CSecTypeFactoryMgr secTypeFactories;
    rfbsec::CSecTypeNoneFactory noneFactory{&secTypeFactories, nullptr};
    rfb::IdList secTypes{1};
    bool secTypesInClientOrder = false;
    std::shared_ptr<rfb::Cursor> cursor;
    std::vector<std::string> events;
  };

  std::string rectText(const rfb::Rect& r);

  // How many pixels of the top-left w x h of the client's framebuffer
  // differ from the server's picture.
  int wrongPixels(const rfb::FullFramePixelBuffer& fb, const zortest::Image& picture, int w,
                  int h);

  // A client connection whose message reading a security step may pause,
  // as the session's does.
  class PausableConnection : public rfb::CConnection {
  public:
    using CConnection::CConnection;
    void suspendMsgs(bool suspend) override {
      suspended = suspend;
      pauses.push_back(suspend);
    }
    bool suspended = false;
    std::vector<bool> pauses;
  };

  // A client on a loopback socket to the scripted server: blocking through
  // the handshake, then non-blocking with a wait for readable data between
  // passes, as the session's loop drives it.
  class LoopbackClient {
  public:
    explicit LoopbackClient(zortest::ScriptedServer& server);

    // Runs the real handshake, security stage included, until the normal
    // state or a close; true in the normal state.
    bool handshake();
    // Runs the connection until done() or the event has been reported,
    // with write-ready passes while its extensions write; false after
    // zortest::kEventDeadline without data.
    bool runUntil(const std::function<bool()>& done);
    bool runUntil(const std::string& event);

    zortest::TestSocket socket;
    rdr::FdInStream in;
    rdr::FdOutStream out;
    StubIo io;
    RecordingCallback cb;
    PausableConnection conn;

  private:
    // Whether the last write-ready pass wrote, and the bytes written by
    // its end.
    bool passOwed = true;
    int writtenAfterPass = 0;
  };

  // A client connection on a MemIo, driven as the session drives it.
  class TestClient {
  public:
    // ringSize: see MemIo; a smaller ring is cheaper to make and free.
    explicit TestClient(const char* maxVersion = nullptr, int ringSize = 1 << 20);

    // Feeds the bytes at once, or one at a time with a pass after each,
    // and runs the connection until it waits for data.
    void feed(const Bytes& bytes);
    void feedBytewise(const Bytes& bytes);
    void pump();

    // The version line, then authentication as the security stage would
    // report it, then ServerInit: the connection is in its normal state.
    void toNormal(const std::string& versionLine, int width = 64, int height = 48,
                  const WirePixelFormat& format = WirePixelFormat::rgb888());

    RecordingCallback cb;
    MemIo io;
    PausableConnection conn;
  };

  // ServerInit of a 3.x or framed 4.x connection (without the frame).
  Bytes serverInit(int width, int height, const WirePixelFormat& format, const std::string& name,
                   bool longName);
  // One framed message of RFB 4: frame headers and the payload.
  Bytes frame(const Bytes& payload);
  // The payloads of the framed messages in a stretch of output.
  std::vector<Bytes> unframe(const Bytes& frames);
  // The same messages framed as frame() does, however the writer cut them.
  Bytes reframe(const Bytes& frames);
  // The events with repeated requests for a rendering handler dropped: a
  // rectangle body read again after a shortage of data asks again.
  std::vector<std::string> withoutRepeatedHandlers(std::vector<std::string> events);

  // Server messages in the form of a version: a type byte on RFB 3, one
  // frame with a 16-bit type on RFB 4.
  struct ScriptRect {
    int x, y, w, h, encoding;
    Bytes body;
  };
  class ServerScript {
  public:
    explicit ServerScript(bool framed) : framed(framed) {}
    ServerScript& message(int type, const Bytes& body);
    ServerScript& update(const std::vector<ScriptRect>& rects);

    bool framed;
    Bytes bytes;
  };

}

#endif
