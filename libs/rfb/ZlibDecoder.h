#ifndef LIBS_RFB_ZLIBDECODER_H
#define LIBS_RFB_ZLIBDECODER_H

#include "libs/rfb/RawDecoder.h"
#include "libs/rfb/ZlibRectStream.h"

namespace rfb {

  // Zlib (6): the Raw body inflated from the connection's one zlib stream.
  class ZlibDecoder : public RawDecoder {
  public:
    explicit ZlibDecoder(DecoderBuffer* buffer);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  private:
    ZlibRectStream zlib;
  };

}

#endif
