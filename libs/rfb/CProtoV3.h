#ifndef LIBS_RFB_CPROTOV3_H
#define LIBS_RFB_CPROTOV3_H

#include "libs/rfb/CMsgWriterV3.h"
#include "libs/rfb/CProtoPreV5.h"

#include <memory>

namespace rfb {

  // Versions 3.3, 3.7 and 3.8: a type byte, then the body, on the plain
  // stream.
  class CProtoV3 : public CProtoPreV5 {
  public:
    explicit CProtoV3(CConnection* conn);

    bool processInitExtsMsg() override;
    bool processServerInitMsg() override;
    bool processNormalMsg() override;
    bool betweenMessages() const override;
    void authenticated() override;
    CMsgWriter* writer() override { return writer_.get(); }
    void inStreamChanged() override;
    void outStreamChanged() override;

  private:
    bool readMsgType();
    bool readFramebufferUpdate();

    std::unique_ptr<CMsgWriterV3> writer_;
    // Rectangles still to read in the current update; -1 outside one.
    int rectsLeft;
  };

}

#endif
