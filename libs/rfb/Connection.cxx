#include "libs/rfb/Connection.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/ConnCallback.h"
#include "libs/rfb/ProtocolError.h"

#include <cstdio>
#include <cstring>

namespace rfb {

  static plat::LogWriter vlog("RfbConnection");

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
      os(nullptr), inProcessMsg(false) {}

  Connection::~Connection() {}

  void Connection::ioConnected(io::Io* conn) {
    io = conn;
    is = conn->inStream;
    os = conn->outStream;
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
    static const io::Io::Flags none;
    return io ? io->flags : none;
  }

  void Connection::setMaxProtocolVersion(const char* text) {
    if (!text || !*text) {
      major = 5;
      minor = 0;
      return;
    }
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
    initExtsDone();
  }

  void Connection::closeByPeer(const ConnClose& r) {
    if (cb) {
      cb->peerClose(this, r);
      close(cb->makeConnClose(r));
    } else {
      close(r);
    }
  }

  bool Connection::handleException(const plat::Exception& e) {
    if (inProcessMsg) return true;
    close(cb ? cb->makeConnClose(e) : ConnClose(e.message, e.typeName(), 3));
    return false;
  }

  void Connection::checkPixelFormat(const PixelFormat& pf) {
    bool bppOk = pf.bpp == 8 || pf.bpp == 16 || pf.bpp == 24 || pf.bpp == 32;
    if (pf.depth > 0 && pf.bpp >= pf.depth && bppOk && (pf.trueColour || pf.depth <= 8))
      return;
    char text[PixelFormat::printBufferSize] = "";
    pf.print(text);
    throw ProtocolError("bad pixel format: %s", text);
  }

  const char* Connection::toWireCharset(const char* text) {
    if (!beforeV41() || utf8WireAlways) return text;
    converted = plat::utf8ToLatin1(text);
    return converted;
  }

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
    if (major < 5) os->flush();
  }

}
