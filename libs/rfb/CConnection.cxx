/*
 * Runs the client side of an RFB connection as a state machine. start sets the version limit, then
 * each processMsg call handles input for the current state. The version exchange creates the
 * protocol object, which does the later parsing and reports back through authSuccess, initExtsDone
 * and initDone, each moving the state on. What the server announces is stored here where needed
 * and passed to the callback.
 */
#include "libs/rfb/CConnection.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/InStream.h"
#include "lib2/rfb/ColourMap.h"
#include "libs/rfb/CConnCallback.h"
#include "libs/rfb/CDesktopNameExt.h"
#include "libs/rfb/CEncodingListExt.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/CProtoV3.h"
#include "libs/rfb/CProtoV4.h"
#include "libs/rfb/CProtoV5.h"
#include "libs/rfb/Decoder.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/ProtocolError.h"

#include <cstring>

namespace rfb {

  static plat::LogWriter vlog("CConnection");

  CConnection::CConnection(CConnCallback* callback)
    : Connection(callback), noClientCutText(false), ard(false), state_(stateNotStarted),
      clientInitSent_(0), versionSent_(0) {
    registerBuiltinDecoders();
    useCopyRect = true;
    // Until the server's version line is read, this pair holds the highest version the client
    // accepts.
    major = 5;
    minor = 0;
    enableExtension(CDesktopNameExt::instance(), true);
    enableExtension(CEncodingListExt::instance(), true);
  }

  // The state is closed first, so a close() made while the protocol object is being destroyed
  // returns at once.
  CConnection::~CConnection() {
    state_ = stateClosed;
    protocol.reset();
  }

  CConnCallback* CConnection::ccallback() const {
    return static_cast<CConnCallback*>(cb);
  }

  void CConnection::start() {
    IdList suites;
    uint8_t flags = 0;
    ccallback()->getCipherSuites(this, suites, flags);
    // Without a cipher suite to offer, version 5.0 cannot be used, so 4.1 becomes the limit.
    if (suites.empty()) {
      major = 4;
      minor = 1;
    }
    state_ = stateVersion;
  }

  bool CConnection::processMsg() {
    // Restores the earlier value on every way out, exceptions included, so a nested call does not
    // clear the flag for the outer one.
    struct Flag {
      explicit Flag(bool& f) : flag(f), saved(f) { flag = true; }
      ~Flag() { flag = saved; }
      bool& flag;
      bool saved;
    } running(inProcessMsg);
    try {
      switch (state_) {
      case stateVersion: return processVersionMsg();
      case stateSecurity: return protocol->processSecurityMsg();
      case stateInitExts: return protocol->processInitExtsMsg();
      case stateServerInit: return protocol->processServerInitMsg();
      case stateNormal: return protocol->processNormalMsg();
      case stateClosed: return false;
      default:
        plat::fatalError(
          plat::AssertionFail("CConnection::processMsg: invalid state", __FILE__, __LINE__));
      }
    } catch (rdr::BlockException&) {
      // Too little input is no error: the state stays as it is, and a later call carries on from
      // it.
      return false;
    }
  }

  bool CConnection::processVersionMsg() {
    vlog.debug("reading protocol version");
    // readVersionLine overwrites major and minor with the server's version, so the limit is saved
    // first.
    int maxMajor = major, maxMinor = minor;
    readVersionLine();
    is->setCheckpoint();
    vlog.info("Server supports RFB protocol version %d.%d", major, minor);
    if (major < 3 || (major == 3 && minor < 3))
      throw ProtocolError("Server gave unsupported RFB protocol version %d.%d", major, minor);
    // Must come before the limit is applied and the version is written, so that 3.889 is treated
    // and answered as 3.8.
    if (major == 3 && (minor == 888 || minor == 889)) {
      vlog.info("Server is ARD - disabling Low Colour & text clipboard");
      minor = 8;
      noClientCutText = true;
      ard = true;
    }
    // Takes the lower of the two versions: with a limit of 4.1, a server at 5.0 gives 4.1 and one
    // at 3.8 stays at 3.8.
    if (major > maxMajor || (major == maxMajor && minor > maxMinor)) {
      major = maxMajor;
      minor = maxMinor;
    }
    protocol = createProto();
    vlog.info("Using RFB protocol version %d.%d", major, minor);
    versionSent_ = plat::monotonicTime();
    writeVersion();
    startKeepAlive();
    // Set before startSecurity, because a state set from inside that call, as authSuccess does,
    // would otherwise be overwritten.
    state_ = stateSecurity;
    protocol->startSecurity();
    if (cb) cb->versionChosen(this);
    return true;
  }

  std::unique_ptr<CProto> CConnection::createProto() {
    // The old object goes before its successor is built, so two never serve this connection
    // together.
    protocol.reset();
    switch (major) {
    case 3: return std::unique_ptr<CProto>(new CProtoV3(this));
    case 4: return std::unique_ptr<CProto>(new CProtoV4(this));
    case 5: return std::unique_ptr<CProto>(new CProtoV5(this));
    default:
      // setMaxProtocolVersion keeps the highest version at 3, 4 or 5.
      throw plat::ExceptionFmt("RFB protocol version %d.%d is not available", major, minor);
    }
  }

  void CConnection::close(const ConnClose& r) {
    // The first close wins: later calls neither replace the reason nor send anything.
    if (state_ == stateClosed) return;
    reason = r;
    const char* type = r.typeName();
    if (type && *type)
      vlog.info("close: [%s] %s", type, r.message);
    else
      vlog.info("close: %s", r.message);
    // Done while state_ still has its old value, because writer() depends on it. A failed write is
    // ignored so that the connection still ends up closed.
    if ((r.reason & 4) && writer()) {
      try {
        writer()->writeClose(r);
      } catch (plat::Exception&) {
      }
    }
    state_ = stateClosed;
  }

  // Null until authentication has succeeded, so callers must check. protoWriter has no such state
  // test and works as soon as a protocol object exists.
  MsgWriter* CConnection::writer() {
    if (!protocol || state_ < stateInitExts || state_ > stateNormal) return nullptr;
    return protocol->writer();
  }

  CSecurity* CConnection::security() {
    return protocol ? protocol->security() : nullptr;
  }

  MsgWriter* CConnection::protoWriter() {
    return protocol ? protocol->writer() : nullptr;
  }

  void CConnection::inStreamChanged() {
    if (protocol) protocol->inStreamChanged();
  }

  void CConnection::outStreamChanged() {
    if (protocol) protocol->outStreamChanged();
  }

  const char* CConnection::peerEndpoint() {
    return io ? io->peerEndpoint() : "";
  }

  void CConnection::authSuccess() {
    // Moved on first, so that writer() already returns the writer inside authenticated and the
    // callback.
    state_ = stateInitExts;
    vlog.info("Authentication successful");
    protocol->authenticated();
    if (cb) cb->authSuccess(this);
    startInitExts();
  }

  void CConnection::initExtsDone() {
    state_ = stateServerInit;
    bool shared = cb ? ccallback()->getShared(this) : true;
    // Timed before it leaves: its reply's round trip must not come out short.
    clientInitSent_ = plat::monotonicTime();
    protocol->writer()->writeClientInit(shared);
  }

  void CConnection::initDone() {
    state_ = stateNormal;
    vlog.debug("Initialisation done");
    notifyInitDone();
    if (cb) ccallback()->serverInit(this);
  }

  void CConnection::setPixelFormat(const PixelFormat& format) {
    // Checked before pf is assigned, so a format refused by an exception leaves the old one in
    // place.
    checkPixelFormat(format);
    pf = format;
    ManagedColourMap* cm = cb ? ccallback()->getColourMap(this) : nullptr;
    if (cm) {
      // A colour-mapped format needs 2^depth entries, true colour none. Growing, or shrinking to
      // under half with more than 127 entries left, starts a new map: 1024 to 256 does. Other
      // shrinks keep the first entries: 256 to 16 copies 16, and 256 to 0 leaves an empty map.
      int want = format.trueColour ? 0 : 1 << format.depth;
      int have = cm->size();
      if (want > have || (want < have / 2 && want > 127)) {
        *cm = ManagedColourMap(want);
      } else if (want != have) {
        ManagedColourMap kept(want);
        for (int i = 0; i < want; i++) {
          Rgb c;
          cm->lookup(i, &c);
          kept.set(i, c);
        }
        *cm = kept;
      }
    }
    if (cb) ccallback()->setPixelFormat(this, pf);
  }

  void CConnection::setDesktopName(const char* text) {
    if (!text) text = "";
    // The copy is renewed only when the text differs, but the callback runs even for an unchanged
    // name.
    if (!name.get() || strcmp(name.get(), text) != 0) name = plat::String(text);
    if (cb) ccallback()->setDesktopName(this, text);
  }

  void CConnection::setDesktopSize(const Point& size) {
    // Stored before the callback runs, so it already finds the new size in the connection.
    fbWidth = size.x;
    fbHeight = size.y;
    if (cb) ccallback()->setDesktopSize(this, size);
  }

  // This and the forwarding methods after it do nothing when there is no callback.
  void CConnection::bell() {
    if (cb) ccallback()->bell(this);
  }

  void CConnection::framebufferUpdateStart() {
    if (cb) ccallback()->framebufferUpdateStart(this);
  }

  void CConnection::framebufferUpdateEnd() {
    if (cb) ccallback()->framebufferUpdateEnd(this);
  }

  void CConnection::beginRect(const Rect& r, int encoding) {
    if (cb) ccallback()->beginRect(this, r, encoding);
  }

  void CConnection::endRect(const Rect& r, int encoding) {
    if (cb) ccallback()->endRect(this, r, encoding);
  }

  void CConnection::copyRect(const Rect& r, const Point& offset) {
    if (cb) ccallback()->copyRect(this, r, offset);
  }

  void CConnection::setColourMapEntries(int first, int count) {
    if (cb) ccallback()->setColourMapEntries(this, first, count);
  }

  void CConnection::setCursor(const std::shared_ptr<Cursor>& cursor) {
    if (cb) ccallback()->setCursor(this, cursor);
  }

  // Unlike the notifications, this needs an answer: a missing callback or a null handler throws.
  // The default in CConnCallback returns null, so a session that draws must override it.
  RenderingHandler* CConnection::getRenderingHandler(const Rect& r) {
    RenderingHandler* rh = cb ? ccallback()->getRenderingHandler(this, r) : nullptr;
    if (!rh) throw plat::AssertionFail("rh", "libs/rfb/CConnection", __LINE__);
    return rh;
  }

}
