/*
 * Runs the unframed 3.x message loop on top of the inherited security stage. step_ holds the
 * reader that is due and rectsLeft counts the rectangles of an update; processNormalMsg drives
 * both and sets a checkpoint after each finished step, so a retry resumes there. There is no
 * writer until authenticated() has run.
 */
#include "libs/rfb/CProtoV3.h"

#include "lib1/rdr/InStream.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/ProtocolError.h"

namespace rfb {

  CProtoV3::CProtoV3(CConnection* conn)
    : CProtoPreV5(conn), rectsLeft(-1) {
    step_ = step(&CProtoV3::readMsgType);
    // A version such as 3.5 is treated as 3.3, and the connection is marked non-standard.
    if (!conn->isVersion(3, 3) && !conn->isVersion(3, 7) && !conn->isVersion(3, 8)) {
      conn->setVersion(3, 3);
      conn->nonStandard = true;
    }
  }

  bool CProtoV3::processInitExtsMsg() {
    // No message is valid at this stage, so a single waiting byte is an error.
    if (is->check(false, 1)) throw ProtocolError("invalid RFB 3 init exts message");
    return false;
  }

  bool CProtoV3::processServerInitMsg() {
    readServerInit();
    is->setCheckpoint();
    return true;
  }

  bool CProtoV3::processNormalMsg() {
    if (!is->check(false, 1)) return false;
    for (;;) {
      if (Step next = step_) {
        if (!(this->*next)()) return false;
        is->setCheckpoint();
        continue;
      }
      // With 2 rectangles rectsLeft goes from 2 to 1 and from 1 to 0, reading a header each time,
      // then from 0 to -1, which ends the update. A count of 0 ends it at once.
      if (rectsLeft >= 0) {
        rectsLeft--;
        if (rectsLeft >= 0) {
          step_ = step(&CProtoV3::readRectHeader);
          return true;
        }
        cconn->framebufferUpdateEnd();
      }
      step_ = step(&CProtoV3::readMsgType);
      msgType = -1;
      return true;
    }
  }

  // No step is left once ServerInit or a whole update has been read.
  bool CProtoV3::betweenMessages() const {
    return step_ == step(&CProtoV3::readMsgType) || (!step_ && rectsLeft <= 0);
  }

  bool CProtoV3::readMsgType() {
    msgType = is->readU8();
    if (msgType == 0) {
      step_ = step(&CProtoV3::readFramebufferUpdate);
      return true;
    }
    if (!dispatchCommonMsg(msgType)) throw ProtocolError("invalid message type %d", msgType);
    return true;
  }

  bool CProtoV3::readFramebufferUpdate() {
    is->skip(1);
    rectsLeft = is->readU16();
    // Announced after both reads, so a read that throws cannot announce the same update twice.
    cconn->framebufferUpdateStart();
    step_ = nullptr;
    return true;
  }

  void CProtoV3::authenticated() {
    writer_.reset(new CMsgWriterV3(cconn, cconn->getOutStream()));
  }

  void CProtoV3::inStreamChanged() {
    is = cconn->getInStream();
  }

  void CProtoV3::outStreamChanged() {
    if (writer_) writer_->setOutStream(cconn->getOutStream());
  }

}
