/*
 * Holds what an RFB connection needs whatever its version: streams, version numbers, attached
 * extensions, keep-alive timers and string conversion. ioConnected has to come first, since the
 * version line travels over the streams it stores. Extensions go through three phases, not
 * started, running and done, and the phase decides what attaching or detaching one sets off.
 * Time-outs, closes by the peer and caught exceptions normally end in close, which stores the
 * reason and throws it.
 */
#include "libs/rfb/Connection.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"
#include "lib1/rdr/FdOutStream.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/ConnCallback.h"
#include "libs/rfb/Extension.h"
#include "libs/rfb/Messages.h"
#include "libs/rfb/MsgWriter.h"
#include "libs/rfb/CProto.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>
#include <climits>

#include <cstdio>
#include <cstring>

namespace rfb {

  static plat::LogWriter vlog("RfbConnection");
  static const bool messagesRegistered = (initMessages(), true);

  // Marks this class's own syncs: in handleSync only a reply with this id stops the reply timer.
  static const uint32_t keepAliveSyncId = 0xceeba117;

  // Seconds as timer milliseconds, saturated where they would not fit.
  static int secondsToMs(int seconds) {
    // With a 32-bit int, 2147483 seconds still fit as 2147483000 ms; from 2147484 on, and for
    // negative values, the result is INT_MAX.
    if (seconds < 0 || seconds >= INT_MAX / 1000 + 1) return INT_MAX;
    return seconds * 1000;
  }

  // With both defaults, a 3.8 connection sends its strings as UTF-8 but still converts clipboard
  // text to Latin-1.
  static plat::BoolParameter utf8WireAlways(
    "Utf8WireAlways",
    "Use UTF-8 encoding for strings on the wire even for protocol versions prior to 4.1",
    true);
  static plat::BoolParameter utf8CutTextAlways(
    "Utf8CutTextAlways",
    "Use UTF-8 encoding for clipboard text on the wire even for protocol versions prior to 4.1",
    false);

  Connection::Connection(ConnCallback* callback)
    : useCopyRect(false), useCursor(false), useDesktopSize(true), nonStandard(false),
      major(0), minor(0), serverMajor(0), serverMinor(0), sentMajor(0), sentMinor(0),
      fbWidth(0), fbHeight(0), name(""), cb(callback), io(nullptr), is(nullptr),
      os(nullptr), inProcessMsg(false), keepAliveInterval(60), keepAliveResponseTimeout(0),
      keepAlive(this), keepAliveReply(this), extPhase(extsNotStarted) {}

  // Virtual calls made from here reach Connection's own versions, so writer() is null and the peer
  // gets no message about the detached extensions. The extensions themselves are still told if
  // their phase has begun.
  Connection::~Connection() {
    keepAlive.stop();
    keepAliveReply.stop();
    while (!extensions.empty()) enableExtension(extensions.back().first, false);
    setConverted(plat::String());
  }

  void Connection::ioConnected(io::Io* conn) {
    io = conn;
    is = conn->inStream;
    os = conn->outStream;
    // A peer that hangs up while this side writes is judged by what it sent
    // last, as when it hangs up while this side reads: the write drops its
    // bytes, and the read side, which comes to the end, tells how it ended.
    if (auto* fdOut = dynamic_cast<rdr::FdOutStream*>(conn->outStream)) fdOut->setDropWhenPeerGone(true);
    // The streams have to be stored before these calls, because overrides pass the current ones on
    // to the protocol object.
    inStreamChanged();
    outStreamChanged();
    conn->setTimeout(20000);
  }

  void Connection::close(const ConnClose& r) {
    reason = r;
    throw ConnClose(r);
  }

  void Connection::suspendMsgs(bool) {
    plat::fatalError(plat::AssertionFail("suspendMsgs not implemented", __FILE__, __LINE__));
  }

  const io::Io::Flags& Connection::ioFlags() {
    // Static because a reference is returned, which has to stay valid when no io is connected yet.
    static const io::Io::Flags none;
    return io ? io->flags : none;
  }

  void Connection::setMaxProtocolVersion(const char* text) {
    if (!text || !*text) {
      major = 5;
      minor = 0;
      return;
    }
    // Splitting works on a copy. For "4.1" it leaves "4" in majorText and the cursor at "1"; for
    // "5" there is no dot, the cursor is null and BadInt is thrown. The members change only after
    // every check, so a refused text leaves the version as it was.
    plat::String copy(text);
    char* cursor = copy.buf();
    const char* majorText = plat::strSplit(cursor, '.');
    if (!cursor) throw plat::BadInt();
    const char* minorText = cursor;
    int maj = plat::readIntOrThrow(majorText, 0);
    int min = plat::readIntOrThrow(minorText, 0);
    // Only these majors have a protocol object; anything else would leave
    // the connection without one once the server's line arrives.
    if (maj < 3 || maj > 5)
      throw plat::ExceptionFmt("Unsupported RFB protocol version %d.%d", maj, min);
    major = maj;
    minor = min;
  }

  void Connection::startInitExts() {
    extPhase = extsRunning;
    if (extensions.empty()) {
      extPhase = extsDone;
      initExtsDone();
      return;
    }
    // An extension may attach or detach others while it starts.
    std::vector<Extension*> list;
    // The loop runs over a copy because the callbacks may change the vector. Each extension is
    // looked up again before its call, and the loop stops calling once the last extensionReady has
    // moved the phase to done.
    for (auto& e : extensions) list.push_back(e.first);
    for (Extension* ext : list)
      if (extPhase == extsRunning && findAttached(ext)) ext->enabledDuringInit(this, true);
  }

  // Records one extension as ready and, when no other is outstanding, ends the phase. The phase is
  // set to done before setExtensionState runs, so that call takes the branch that announces the
  // extension to the peer and calls enabled. initExtsDone comes last, after all of them have been
  // enabled.
  void Connection::extensionReady(Extension* ext) {
    if (extPhase != extsRunning) return;
    auto it = std::find_if(extensions.begin(), extensions.end(),
                           [ext](const std::pair<Extension*, bool>& e) { return e.first == ext; });
    if (it == extensions.end()) return;
    it->second = true;
    for (auto& e : extensions)
      if (!e.second) return;
    extPhase = extsDone;
    std::vector<Extension*> list;
    for (auto& e : extensions) list.push_back(e.first);
    for (Extension* e : list) setExtensionState(e, true);
    initExtsDone();
  }

  bool Connection::findAttached(Extension* ext) const {
    for (auto& e : extensions)
      if (e.first == ext) return true;
    return false;
  }

  void Connection::enableExtension(Extension* ext, bool on) {
    // Attaching twice, or detaching what is not attached, does nothing, so the list holds no
    // duplicates.
    if (!ext || findAttached(ext) == on) return;
    if (on) {
      extensions.emplace_back(ext, false);
    } else {
      extensions.erase(std::find_if(
        extensions.begin(), extensions.end(),
        [ext](const std::pair<Extension*, bool>& e) { return e.first == ext; }));
    }
    setExtensionState(ext, on);
    if (on) {
      // An extension attached late would otherwise miss the names the peer announced earlier.
      for (const std::string& peer : peerExtensions) ext->peerExtension(this, peer.c_str(), true);
    } else if (extPhase == extsRunning) {
      // The one that was missing may have gone.
      bool allReady = true;
      for (auto& e : extensions) allReady = allReady && e.second;
      // The front one is already ready; naming it again merely makes extensionReady repeat its
      // check and finish the phase.
      if (allReady && !extensions.empty()) extensionReady(extensions.front().first);
    }
  }

  void Connection::setExtensionState(Extension* ext, bool on) {
    switch (extPhase) {
    case extsNotStarted: return;
    case extsRunning: ext->enabledDuringInit(this, on); return;
    case extsDone: {
      MsgWriter* w = writer();
      const char* extName = ext->name();
      if (w && extName) {
        vlog.debug("Enabling extension '%s' %d", extName, on ? 1 : 0);
        w->writeExtensionEnable(extName, on);
      }
      ext->enabled(this, on);
      return;
    }
    }
  }

  Extension* Connection::findExtension(const char* extName) {
    for (auto& e : extensions) {
      const char* n = e.first->name();
      // The pointer comparison also lets a null name find an extension whose own name is null,
      // without strcmp seeing a null.
      if (n == extName || (n && extName && strcmp(n, extName) == 0)) return e.first;
    }
    return nullptr;
  }

  void Connection::notifyWriteReady() {
    if (!writer()) return;
    for (auto& e : extensions) e.first->writeReady(this);
  }

  void Connection::notifyInitDone() {
    for (auto& e : extensions) e.first->initDone(this);
  }

  void Connection::peerExtensionEnabled(const char* extName, bool on) {
    vlog.debug("Peer extension '%s' enabled %d", extName, on ? 1 : 0);
    // The set is updated before the callbacks, so hasPeerExtension already gives the new answer
    // inside them.
    if (on)
      peerExtensions.insert(extName);
    else
      peerExtensions.erase(extName);
    for (auto& e : extensions) e.first->peerExtension(this, extName, on);
  }

  bool Connection::readExtensionMsg(const char* extName, rdr::InStream* in) {
    Extension* ext = findExtension(extName);
    if (!ext) {
      vlog.debug("Ignoring extension message '%s'", extName);
      return true;
    }
    return ext->readMsg(in, this);
  }

  // A request is answered with the same id, by which the peer can match it. Replies go to every
  // attached extension, including those to keep-alive syncs.
  void Connection::handleSync(uint32_t id, bool reply) {
    if (cb) cb->sync(this, id, reply);
    if (reply) {
      if (id == keepAliveSyncId) keepAliveReply.stop();
      for (auto& e : extensions) e.first->sync(this, id);
    } else if (protoWriter()) {
      protoWriter()->writeSync(id, true);
    }
  }

  void Connection::setKeepAliveInterval(int seconds) {
    keepAliveInterval = seconds;
    startKeepAlive();
  }

  void Connection::setKeepAliveResponseTimeout(int seconds) {
    keepAliveResponseTimeout = seconds;
  }

  void Connection::startKeepAlive() {
    int interval = keepAliveInterval;
    // An io that requires keep-alive caps the interval at 60 and overrides switching it off: 0 and
    // 300 both become 60, while 30 stays. The version check below still wins, since a major
    // version under 4 has no sync.
    if (ioFlags().count("requiresKeepAlive") && (interval <= 0 || interval > 60)) interval = 60;
    if (interval == 0) {
      keepAlive.stop();
      return;
    }
    if (major < 4) {
      vlog.debug("Peer does not support sync, KeepAlive disabled");
      keepAlive.stop();
      return;
    }
    keepAlive.start(secondsToMs(interval));
  }

  bool Connection::timerExpired(plat::Timer* timer) {
    if (timer == &keepAliveReply) {
      const char* text = LOC_TRANSLATE("rfb_connection_no_keep_alive_response");
      close(ConnClose(text, "NoKeepAliveResponse", 3, text));
      return false;
    }
    CProto* p = proto();
    if (!p || !p->canSync()) return true;
    try {
      vlog.debug("Sending keep-alive sync");
      protoWriter()->writeSync(keepAliveSyncId, false);
      // A running reply timer is not restarted, so later syncs cannot push the deadline back. With
      // interval 60 and time-out 90, the syncs at 0 and 60 seconds share the deadline at 90.
      if (keepAliveResponseTimeout != 0 && !keepAliveReply.isRunning())
        keepAliveReply.start(secondsToMs(keepAliveResponseTimeout));
    } catch (plat::Exception& e) {
      handleException(e);
      return false;
    }
    return true;
  }

  void Connection::closeByPeer(const ConnClose& r) {
    if (cb) {
      // The callback sees the peer's reason unaltered first; the connection then closes with
      // whatever makeConnClose turns it into.
      cb->peerClose(this, r);
      close(cb->makeConnClose(r));
    } else {
      close(r);
    }
  }

  bool Connection::handleException(const plat::Exception& e) {
    if (inProcessMsg) return true;
    // Connection's own close throws, so the return below is reached only with an override that
    // returns.
    close(cb ? cb->makeConnClose(e) : ConnClose(e.message, e.typeName(), 3));
    return false;
  }

  void Connection::checkPixelFormat(const PixelFormat& pf) {
    // Depth may be less than bpp, as in 32 bpp with depth 24. A format without true colour is
    // limited to depth 8, so 16 bpp with depth 16 passes only as true colour.
    bool bppOk = pf.bpp == 8 || pf.bpp == 16 || pf.bpp == 24 || pf.bpp == 32;
    if (pf.depth > 0 && pf.bpp >= pf.depth && bppOk && (pf.trueColour || pf.depth <= 8))
      return;
    char text[PixelFormat::printBufferSize] = "";
    pf.print(text);
    throw ProtocolError("bad pixel format: %s", text);
  }

  const char* Connection::toWireCharset(const char* text) {
    if (!beforeV41() || utf8WireAlways) return text;
    setConverted(plat::utf8ToLatin1(text));
    return converted;
  }

  void Connection::setConverted(plat::String&& text) {
    plat::wipeAndReplace(converted, std::move(text));
  }

  // Latin-1 input skips validation, since each of its bytes is a character. Text that needs no
  // change comes back as the same pointer, which keepConverted relies on.
  const char* Connection::fromWireCharset(const char* text, bool validate) {
    if (beforeV41() && !utf8WireAlways) {
      converted = plat::latin1ToUtf8(text);
      return converted;
    }
    return validate ? sanitiseUtf8(text) : text;
  }

  const char* Connection::sanitiseUtf8(const char* text) {
    if (plat::isValidUtf8(text)) return text;
    converted = plat::utf8Sanitise(text);
    return converted;
  }

  void Connection::writeString(rdr::OutStream* out, const char* text) {
    out->writeString8(toWireCharset(text ? text : ""));
  }

  static plat::String keepConverted(plat::String&& raw, const char* result) {
    // An equal pointer means nothing was converted, and raw can be handed over. Otherwise result
    // lies in the shared conversion buffer and is copied before the next conversion replaces it.
    if (result == raw.get()) return std::move(raw);
    return plat::String(result);
  }

  plat::String Connection::readString(rdr::InStream* in) {
    plat::String raw = plat::String::adopt(in->readString8());
    const char* result = fromWireCharset(raw, true);
    return keepConverted(std::move(raw), result);
  }

  plat::String Connection::readLongString(rdr::InStream* in, uint32_t maxLength) {
    plat::String raw = plat::String::adopt(in->readString(maxLength));
    const char* result = fromWireCharset(raw, true);
    return keepConverted(std::move(raw), result);
  }

  // length is both input and output, in bytes: an "é" of two bytes in UTF-8 leaves as one in
  // Latin-1. Callers have to use the updated value with the returned pointer.
  const char* Connection::cutTextToWire(int* length, const char* bytes) {
    if (!beforeV41() || utf8CutTextAlways) return bytes;
    char* end = nullptr;
    converted = plat::utf8ToLatin1(bytes, bytes + *length, &end);
    *length = end ? static_cast<int>(end - converted.get()) : 0;
    if (*length < 0) *length = 0;
    return converted;
  }

  const char* Connection::cutTextFromWire(int* length, const char* bytes) {
    if (beforeV41() && !utf8CutTextAlways) {
      char* end = nullptr;
      converted = plat::latin1ToUtf8(bytes, bytes + *length, &end);
      *length = end ? static_cast<int>(end - converted.get()) : 0;
      return converted;
    }
    if (plat::isValidUtf8(bytes, bytes + *length)) return bytes;
    converted = plat::utf8Sanitise(bytes, bytes + *length);
    *length = static_cast<int>(strlen(converted));
    return converted;
  }

  void Connection::serverCutText(int length, const char* text) {
    if (cb) cb->serverCutText(this, length, text);
  }

  // Accepts exactly three digits on each side of the dot. For "RFB 003.008" the number readers
  // have to stop at offsets 7 and 11, giving 3 and 8. The version in use is overwritten along with
  // the server's, so a maximum set earlier has to be saved by whoever still needs it.
  void Connection::readVersionLine() {
    char line[13];
    memmove(line, is->readBytes(line, 12), 12);
    line[12] = '\0';
    const char* cursor = line + 4;
    int maj = 0, min = 0;
    bool ok = memcmp(line, "RFB ", 4) == 0 && line[7] == '.' &&
              plat::readInt(&maj, cursor, 10) && cursor == line + 7;
    cursor = line + 8;
    ok = ok && plat::readInt(&min, cursor, 10) && cursor == line + 11;
    if (!ok) throw ProtocolError("reading version failed: not an RFB server?");
    serverMajor = major = maj;
    serverMinor = minor = min;
  }

  void Connection::writeVersion() {
    char line[32];
    snprintf(line, sizeof(line), "RFB %03d.%03d\n", major, minor);
    sentMajor = major;
    sentMinor = minor;
    os->writeBytes(line, 12);
    // From major version 5 on the line stays in the stream's buffer until a later flush.
    if (major < 5) os->flush();
  }

}
