/*
 * Writes each message into a framed stream that wraps the connection's output, with startMsg and
 * endMsg marking its bounds.
 */
#include "libs/rfb/CMsgWriterV4.h"

#include "lib1/rdr/FramedOutStream.h"

namespace rfb {

  // The base class is built before the framed member exists, so it gets null and os is set in the
  // body.
  CMsgWriterV4::CMsgWriterV4(CConnection* conn, rdr::OutStream* underlying)
    : CMsgWriter(conn, nullptr), framed(new rdr::OutStreamV4(underlying)) {
    os = framed.get();
  }

  CMsgWriterV4::~CMsgWriterV4() {}

  void CMsgWriterV4::setUnderlying(rdr::OutStream* underlying) {
    framed->setUnderlying(underlying);
  }

  void CMsgWriterV4::startMsg(int type) {
    framed->startMsg();
    // Written after the frame is opened, so that the type is part of the message.
    framed->writeU16(static_cast<uint16_t>(type));
  }

  void CMsgWriterV4::endMsg(bool flush) {
    framed->endMsg(flush);
  }

  void CMsgWriterV4::writeClientInit(bool shared) {
    startMsg(16);
    os->writeU8(shared ? 1 : 0);
    endMsg(true);
  }

  void CMsgWriterV4::writeFramebufferUpdateRequest(const Rect& r, bool incremental,
                                                   bool formatChange) {
    startMsg(3);
    os->writeU16(static_cast<uint16_t>(r.tl.x));
    os->writeU16(static_cast<uint16_t>(r.tl.y));
    os->writeU16(static_cast<uint16_t>(r.width()));
    os->writeU16(static_cast<uint16_t>(r.height()));
    // Both flags follow the rectangle here, whereas RFB 3 puts its single flag first.
    os->writeU8(incremental ? 1 : 0);
    os->writeU8(formatChange ? 1 : 0);
    endMsg(true);
  }

}
