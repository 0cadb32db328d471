/*
 * Writes messages as a single type byte followed by the body, straight to the plain stream with no
 * length or end marker.
 */
#include "libs/rfb/CMsgWriterV3.h"

#include "lib1/rdr/NullOutStream.h"

namespace rfb {

  CMsgWriterV3::CMsgWriterV3(CConnection* conn, rdr::OutStream* os) : CMsgWriter(conn, os) {}

  CMsgWriterV3::~CMsgWriterV3() {}

  // Callers can write an extension body without checking the version: the bytes go to a
  // NullOutStream, made on first use and then kept.
  rdr::OutStream* CMsgWriterV3::beginExtensionMsg(const char*) {
    if (!discard) discard.reset(new rdr::NullOutStream());
    return discard.get();
  }

  void CMsgWriterV3::startMsg(int type) {
    os->writeU8(static_cast<uint8_t>(type));
  }

  void CMsgWriterV3::endMsg(bool flush) {
    if (flush) os->flush();
  }

  void CMsgWriterV3::writeClientInit(bool shared) {
    // Bypasses startMsg because ClientInit has no type byte in RFB 3; it is this one byte alone.
    os->writeU8(shared ? 1 : 0);
    os->flush();
  }

  void CMsgWriterV3::writeFramebufferUpdateRequest(const Rect& r, bool incremental,
                                                   bool formatChange) {
    // RFB 3 has no way to mark a format change; the request that follows
    // SetPixelFormat is the caller's.
    if (formatChange) return;
    startMsg(3);
    os->writeU8(incremental ? 1 : 0);
    os->writeU16(static_cast<uint16_t>(r.tl.x));
    os->writeU16(static_cast<uint16_t>(r.tl.y));
    os->writeU16(static_cast<uint16_t>(r.width()));
    os->writeU16(static_cast<uint16_t>(r.height()));
    endMsg(true);
  }

}
