/*
 * Carries a 4.x connection from the plain security stage to framed messages. readMsgType reads the
 * 16-bit type and, by connection state, picks the step that reads the body. The framed stream is
 * made in the constructor, but reads go through it only after authenticated() switches the stream
 * pointer and creates the writer.
 */
#include "libs/rfb/CProtoV4.h"

#include "lib1/rdr/FramedInStream.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/ProtocolError.h"

namespace rfb {

  CProtoV4::CProtoV4(CConnection* conn)
    : CProtoPreV5(conn), framed(new rdr::InStreamV4(conn->getInStream())) {
    useFramedMessages(framed.get(), step(&CProtoV4::readMsgType));
    if (!conn->isVersion(4, 0) && !conn->isVersion(4, 1)) {
      conn->setVersion(4, 1);
      conn->nonStandard = true;
    }
  }

  CProtoV4::~CProtoV4() {}

  bool CProtoV4::canSync() {
    return cconn->state() == CConnection::stateNormal;
  }

  bool CProtoV4::readMsgType() {
    msgType = is->readU16();
    int state = cconn->state();
    bool normal = state == CConnection::stateNormal;
    // Close and the two extension messages are accepted before the state is looked at; sync needs
    // the normal state and type 16 the ServerInit state.
    if (msgType == 19) {
      step_ = step(&CProtoV4::readClose);
      return true;
    }
    if (msgType == 17) {
      step_ = step(&CProtoV4::readExtEnable);
      return true;
    }
    if (msgType == 18) {
      step_ = step(&CProtoV4::readExtMsg);
      return true;
    }
    if (msgType == 20 && normal) {
      step_ = step(&CProtoV4::readSync);
      return true;
    }
    if (msgType == 16 && state == CConnection::stateServerInit) {
      step_ = step(&CProtoV4::readServerInit);
      return true;
    }
    if (normal) {
      // The high bit marks a rectangle: 0x8001 goes to readRectHeader with its type kept in
      // msgType.
      if (msgType >= 0x8000) {
        step_ = step(&CProtoV4::readRectHeader);
        return true;
      }
      if (msgType == 4 || msgType == 5) {
        step_ = msgType == 4 ? step(&CProtoV4::readUpdateStart) : step(&CProtoV4::readUpdateEnd);
        return true;
      }
      if (dispatchCommonMsg(msgType)) return true;
      throw ProtocolError("invalid message type %d", msgType);
    }
    if (state == CConnection::stateInitExts)
      throw ProtocolError("invalid init exts message type %d", msgType);
    throw ProtocolError("invalid init message type %d", msgType);
  }

  // Start and end are messages of their own here, so no rectangle count is kept.
  bool CProtoV4::readUpdateStart() {
    cconn->framebufferUpdateStart();
    step_ = nullptr;
    return true;
  }

  bool CProtoV4::readUpdateEnd() {
    cconn->framebufferUpdateEnd();
    step_ = nullptr;
    return true;
  }

  void CProtoV4::authenticated() {
    is = framed.get();
    writer_.reset(new CMsgWriterV4(cconn, cconn->getOutStream()));
  }

  void CProtoV4::inStreamChanged() {
    // The security stage reads the plain stream directly and must follow the new one. Later the
    // reader stays on the framed stream and just its underlying stream changes.
    if (cconn->state() == CConnection::stateSecurity) is = cconn->getInStream();
    framed->setUnderlying(cconn->getInStream());
  }

  void CProtoV4::outStreamChanged() {
    if (writer_) writer_->setUnderlying(cconn->getOutStream());
  }

}
