#ifndef LIBS_RFB_JRLEDECODER_H
#define LIBS_RFB_JRLEDECODER_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/JpegDecoder.h"
#include "libs/rfb/ZRLEDecoder.h"

namespace rfb {

  // JRLE (22): bands of 16 rows, each covered from the left by segments
  // that are a JPEG image or ZRLE data with a length on a zlib stream of
  // the decoder's own.
  class JrleDecoder : public Decoder {
  public:
    explicit JrleDecoder(DecoderBuffer* buffer);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  private:
    DecoderBuffer* buffer;
    JpegDecoder jpeg;
    ZRLEDecoder zrle;
    Decoder* current;  // none: a segment header is next
    bool inRect;
    Rect segment;  // left, band top, right, band bottom
    int segmentWidth;
  };

}

#endif
