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
    // Draws the tile at row, the address of its first pixel.
    void readTile(rdr::InStream* is, uint8_t* row, size_t rowBytes);

    int tileSize;
    DecoderBuffer* buffer;
    uint8_t* tileBuffer;
    Rect tile;  // empty between rectangles
    // Entries past the current palette size keep what earlier palettes
    // (or the zeroing at construction) left there: servers may index them.
    static constexpr unsigned paletteCapacity = 128;
    uint32_t palette[paletteCapacity];
    int paletteSize;
  };

}

#endif
