#ifndef LIBS_RFB_CMSGWRITERV3_H
#define LIBS_RFB_CMSGWRITERV3_H

#include "libs/rfb/CMsgWriter.h"

#include <memory>

namespace rdr { class NullOutStream; }

namespace rfb {

  // RFB 3: a type byte on the plain stream. Extension, close and sync
  // messages do not exist there and are dropped.
  class CMsgWriterV3 : public CMsgWriter {
  public:
    CMsgWriterV3(CConnection* conn, rdr::OutStream* os);
    ~CMsgWriterV3() override;

    void setOutStream(rdr::OutStream* out) { os = out; }

    void writeExtensionEnable(const char*, bool) override {}
    rdr::OutStream* beginExtensionMsg(const char* name) override;
    int extensionSpace(const char*) override { return 0; }
    void writeClose(const ConnClose&) override {}
    void writeSync(uint32_t, bool) override {}
    void startMsg(int type) override;
    void endMsg(bool flush) override;

    void writeClientInit(bool shared) override;
    void writeFramebufferUpdateRequest(const Rect& r, bool incremental,
                                       bool formatChange) override;

  private:
    std::unique_ptr<rdr::NullOutStream> discard;
  };

}

#endif
