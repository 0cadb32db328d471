#ifndef LIBS_RFB_HEXTILEDECODER_H
#define LIBS_RFB_HEXTILEDECODER_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/Decoder.h"

namespace rfb {

  class FullFramePixelBuffer;

  // Hextile (5): tiles of 16 x 16 built in the shared buffer, each drawn,
  // reported and checkpointed on its own.
  class HextileDecoder : public Decoder {
  public:
    explicit HextileDecoder(DecoderBuffer* buffer);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  private:
    template <int N> void readBody(const Rect& r, rdr::InStream* is, RenderingHandler* handler);
    template <int N> void readTile(rdr::InStream* is, FullFramePixelBuffer* pb);

    DecoderBuffer* buffer;
    uint8_t* tileBuffer;
    Rect tile;  // empty between rectangles
    uint32_t background;
    uint32_t foreground;
  };

}

#endif
