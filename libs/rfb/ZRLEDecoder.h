#ifndef LIBS_RFB_ZRLEDECODER_H
#define LIBS_RFB_ZRLEDECODER_H

#include "libs/rfb/TRLEDecoder.h"
#include "libs/rfb/ZlibRectStream.h"

namespace rfb {

  // ZRLE (16): 64 x 64 TRLE tiles inflated from the connection's one zlib
  // stream. alwaysLength: the compressed length precedes the data also on
  // framed connections (inside JRLE).
  class ZRLEDecoder : public TRLEDecoder {
  public:
    explicit ZRLEDecoder(DecoderBuffer* buffer, bool alwaysLength = false);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  private:
    ZlibRectStream zlib;
  };

}

#endif
