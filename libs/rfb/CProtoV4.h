/*
 * Declares the 4.x protocol, whose normal messages all go through runFramedMessages().
 */
#ifndef LIBS_RFB_CPROTOV4_H
#define LIBS_RFB_CPROTOV4_H

#include "libs/rfb/CMsgWriterV4.h"
#include "libs/rfb/CProtoPreV5.h"

#include <memory>

namespace rdr { class InStreamV4; }

namespace rfb {

  // Versions 4.0 and 4.1: after authentication every message is framed and
  // begins with a 16-bit type.
  class CProtoV4 : public CProtoPreV5 {
  public:
    explicit CProtoV4(CConnection* conn);
    ~CProtoV4() override;

    bool canSync() override;
    bool processNormalMsg() override { return runFramedMessages(); }
    void authenticated() override;
    // Null until authenticated() has created the writer.
    CMsgWriter* writer() override { return writer_.get(); }
    void inStreamChanged() override;
    void outStreamChanged() override;

  private:
    bool readMsgType();
    bool readUpdateStart();
    bool readUpdateEnd();

    std::unique_ptr<CMsgWriterV4> writer_;
    // Exists from construction, before it is read from, and must be given each new input stream
    // through inStreamChanged().
    std::unique_ptr<rdr::InStreamV4> framed;
  };

}

#endif
