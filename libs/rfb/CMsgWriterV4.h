/*
 * Declares a writer that owns its framing stream and writes every message through it.
 */
#ifndef LIBS_RFB_CMSGWRITERV4_H
#define LIBS_RFB_CMSGWRITERV4_H

#include "libs/rfb/CMsgWriter.h"

#include <memory>

namespace rdr { class OutStreamV4; }

namespace rfb {

  // RFB 4 and 5: framed messages that begin with a 16-bit type.
  class CMsgWriterV4 : public CMsgWriter {
  public:
    CMsgWriterV4(CConnection* conn, rdr::OutStream* underlying);
    ~CMsgWriterV4() override;

    // Replaces only the stream beneath the frames; os still points to the same framed object.
    void setUnderlying(rdr::OutStream* underlying);

    void startMsg(int type) override;
    void endMsg(bool flush) override;

    void writeClientInit(bool shared) override;
    void writeFramebufferUpdateRequest(const Rect& r, bool incremental,
                                       bool formatChange) override;

  private:
    // Owns the object os points to, so os must not be used once this is destroyed.
    std::unique_ptr<rdr::OutStreamV4> framed;
  };

}

#endif
