#include "libs/rfb/CProtoV4.h"

#include "lib1/rdr/FramedInStream.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/ProtocolError.h"

namespace rfb {

  CProtoV4::CProtoV4(CConnection* conn)
    : CProto(conn, conn->getInStream()), framed(new rdr::InStreamV4(conn->getInStream())),
      step_(step(&CProtoV4::awaitMsg)), idleStep(step(&CProtoV4::awaitMsg)),
      endStep(step(&CProtoV4::endMsg)) {
    if (!conn->isVersion(4, 0) && !conn->isVersion(4, 1)) {
      conn->setVersion(4, 1);
      conn->nonStandard = true;
    }
  }

  CProtoV4::~CProtoV4() {}

  bool CProtoV4::canSync() {
    return cconn->state() == CConnection::stateNormal;
  }

  bool CProtoV4::processNormalMsg() {
    for (;;) {
      if (!step_) step_ = endStep;
      if (!(this->*step_)()) return false;
      is->setCheckpoint();
      if (step_ == idleStep) return true;
    }
  }

  bool CProtoV4::awaitMsg() {
    if (!framed->startMsg(false)) return false;
    step_ = step(&CProtoV4::readMsgType);
    return true;
  }

  bool CProtoV4::readMsgType() {
    msgType = is->readU16();
    int state = cconn->state();
    switch (msgType) {
    case 17:
    case 18:
    case 20:
    case 19:
      if (state < CConnection::stateInitExts) break;
      if (msgType == 19) {
        step_ = step(&CProtoV4::readClose);
      } else {
        // Extensions and syncs are not handled yet: the end step skips
        // their bodies.
        if (msgType == 20 && state != CConnection::stateNormal) break;
        step_ = nullptr;
      }
      return true;
    case 16:
      if (state != CConnection::stateServerInit) break;
      step_ = step(&CProtoV4::readServerInit);
      return true;
    default:
      if (state != CConnection::stateNormal) break;
      if (msgType >= 0x8000) {
        step_ = step(&CProtoV4::readRectHeader);
        return true;
      }
      if (msgType == 4) {
        step_ = step(&CProtoV4::readUpdateStart);
        return true;
      }
      if (msgType == 5) {
        step_ = step(&CProtoV4::readUpdateEnd);
        return true;
      }
      if (dispatchCommonMsg(msgType)) return true;
      break;
    }
    if (state == CConnection::stateInitExts)
      throw ProtocolError("invalid init exts message type %d", msgType);
    if (state == CConnection::stateServerInit)
      throw ProtocolError("invalid init message type %d", msgType);
    throw ProtocolError("invalid message type %d", msgType);
  }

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

  bool CProtoV4::endMsg() {
    msgType = -1;
    framed->skipMsg();
    framed->endMsg();
    step_ = idleStep;
    return true;
  }

  void CProtoV4::authenticated() {
    is = framed.get();
    writer_.reset(new CMsgWriterV4(cconn, cconn->getOutStream()));
  }

  void CProtoV4::inStreamChanged() {
    if (cconn->state() == CConnection::stateSecurity) is = cconn->getInStream();
    framed->setUnderlying(cconn->getInStream());
  }

  void CProtoV4::outStreamChanged() {
    if (writer_) writer_->setUnderlying(cconn->getOutStream());
  }

}
