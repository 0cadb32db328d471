#ifndef LIBS_RFB_TRLEDECODER_H
#define LIBS_RFB_TRLEDECODER_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/Decoder.h"

#include <cstdint>

namespace rfb {

  // TRLE (15): tiles of solid, palette, raw and run-length kinds straight
  // on the connection. The palette carries over from tile to tile and from
  // rectangle to rectangle.
  class TRLEDecoder : public Decoder {
  public:
    explicit TRLEDecoder(DecoderBuffer* buffer, int tileSize = 16);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  protected:
    // The tiles of r, read from is.
    void readTiles(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                   const PixelFormat& pf);

  private:
    template <int N, int C, int Off>
    void readBody(const Rect& r, rdr::InStream* is, RenderingHandler* handler);
    template <int N, int C, int Off>
    void readTile(rdr::InStream* is, RenderingHandler* handler);

    int tileSize;
    DecoderBuffer* buffer;
    uint8_t* tileBuffer;
    Rect tile;  // empty between rectangles
    uint32_t palette[128];
    int paletteSize;
  };

}

#endif
